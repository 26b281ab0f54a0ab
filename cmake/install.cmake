# Installing Vessamire as a desktop game: the programs with their manual pages, the desktop
# entry, the icon drawn from our heart art, the README and licence; and the Debian package and
# tarball (cmake/package.cmake).
#
# A program is installed with
#   vessamire_install_program(TARGET SUMMARY "one line for the manual's NAME"
#                             [SECTION 1|6|8] [DESCRIPTION "a paragraph"] [EXTRA page.roff] [GAME]
#                             [COMPONENT name])
# called after its add_executable. It installs the program in bin/ (GAME: a program of the game,
# in VESSAMIRE_INSTALL_GAMESDIR, which the Debian package sets to games/ as Debian's policy
# asks), gives it the generated version header (#include "vessamire_version.h": the string
# vessamire::kVersion, for --version) and makes its manual page at build time from its --help
# and --version (cmake/manpage.cmake). EXTRA is a roff fragment appended to the page. COMPONENT (default "game") is the
# package the files go to: the Debian package and tarball hold the "game" component only, so a
# program of another component (the statistics server) is installed by `cmake --install` but
# reaches a package only once cmake/package.cmake describes one for it.
include(GNUInstallDirs)

set(VESSAMIRE_INSTALL_GAMESDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
  "Where the game itself is installed, relative to the prefix (Debian: games)")
set(VESSAMIRE_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(VESSAMIRE_MANPAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake)

# The version is project(VERSION ...); programs read it from this one generated header.
configure_file(${VESSAMIRE_PACKAGING_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/version/vessamire_version.h @ONLY)
add_library(vessamire_version INTERFACE)
target_include_directories(vessamire_version INTERFACE ${CMAKE_BINARY_DIR}/generated/version)

# The changelog's newest entry names this version and gives the release date (for the
# software centre's listing); a version bump without its entry stops here.
file(STRINGS ${VESSAMIRE_PACKAGING_DIR}/changelog _changelog_head LIMIT_COUNT 1)
file(STRINGS ${VESSAMIRE_PACKAGING_DIR}/changelog _changelog_sign REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _changelog_head MATCHES "^vessamire \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is not for version ${PROJECT_VERSION}")
endif()
if(NOT _changelog_sign MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry has no date line")
endif()
set(_day ${CMAKE_MATCH_1})
set(_year ${CMAKE_MATCH_3})
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months ${CMAKE_MATCH_2} _month)
if(_month EQUAL -1)
  message(FATAL_ERROR "packaging/changelog: the newest entry's date has no month")
endif()
math(EXPR _month "${_month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${_month}" _len)
if(_len EQUAL 1)
  set(_month 0${_month})
endif()
string(LENGTH "${_day}" _len)
if(_len EQUAL 1)
  set(_day 0${_day})
endif()
set(VESSAMIRE_RELEASE_DATE ${_year}-${_month}-${_day})

# Manual pages are gzipped without name or time stamp, so the same sources give the same package.
find_program(VESSAMIRE_GZIP gzip REQUIRED)

# SUMMARY and DESCRIPTION are single arguments: keep semicolons out of them.
function(vessamire_install_program target)
  cmake_parse_arguments(P "GAME" "SECTION;SUMMARY;DESCRIPTION;EXTRA;COMPONENT" "" ${ARGN})
  if(NOT TARGET ${target})
    message(FATAL_ERROR "vessamire_install_program: no target '${target}' (call it after add_executable)")
  endif()
  if(NOT P_SUMMARY)
    message(FATAL_ERROR "vessamire_install_program(${target}): SUMMARY is required")
  endif()
  if(NOT P_SECTION)
    set(P_SECTION 1)
  endif()
  if(NOT P_COMPONENT)
    set(P_COMPONENT game)
  endif()
  if(P_EXTRA AND NOT IS_ABSOLUTE "${P_EXTRA}")
    set(P_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/${P_EXTRA})
  endif()

  target_link_libraries(${target} PRIVATE vessamire_version)
  set(dir ${CMAKE_INSTALL_BINDIR})
  if(P_GAME)
    set(dir ${VESSAMIRE_INSTALL_GAMESDIR})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${dir} COMPONENT ${P_COMPONENT})

  # The texts go through a file: on a command line their quotes and semicolons would not survive.
  set(page ${CMAKE_BINARY_DIR}/man/${target}.${P_SECTION}.gz)
  set(texts ${CMAKE_BINARY_DIR}/man/${target}.texts.cmake)
  file(CONFIGURE OUTPUT ${texts} @ONLY CONTENT [==[
set(SUMMARY [=[@P_SUMMARY@]=])
set(DESCRIPTION [=[@P_DESCRIPTION@]=])
set(EXTRA [=[@P_EXTRA@]=])
]==])
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND}
      -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target} -DSECTION=${P_SECTION} -DTEXTS=${texts}
      -DVERSION=${PROJECT_VERSION} -DGZIP=${VESSAMIRE_GZIP} -DOUT=${page}
      -P ${VESSAMIRE_MANPAGE_SCRIPT}
    DEPENDS ${target} ${VESSAMIRE_MANPAGE_SCRIPT} ${texts} ${P_EXTRA}
    COMMENT "Manual page for ${target}" VERBATIM)
  add_custom_target(${target}-manpage ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${P_SECTION} COMPONENT ${P_COMPONENT})
endfunction()

# What belongs to the game rather than to one program; runs once the whole tree is read, so the
# game and the level tool exist wherever their CMakeLists define them.
function(_vessamire_install_game)
  vessamire_install_program(vessamire GAME SECTION 6
    SUMMARY "a pixel-art puzzle game about mending hearts"
    DESCRIPTION "Click a cog to turn the block of hearts around it a quarter turn clockwise. A level is solved when every heart is upright, and every level has a best-possible number of clicks to beat. Without options the game opens a window. Progress is kept in the user's data directory."
    EXTRA ${VESSAMIRE_PACKAGING_DIR}/man/vessamire.roff)
  vessamire_install_program(vessamire-levels GAME
    SUMMARY "build, inspect and solve Vessamire levels"
    DESCRIPTION "The level designer's tool: builds the level pack from level sources, dumps packs and level files as JSON, proves best-possible counts with an optimal solver, imports level files saved by the game's editor and draws contact sheets."
    EXTRA ${VESSAMIRE_PACKAGING_DIR}/man/vessamire-levels.roff)

  set(icons ${CMAKE_BINARY_DIR}/icons)
  set(sizes 16 24 32 48 64 128 256)
  set(pngs "")
  foreach(size ${sizes})
    list(APPEND pngs ${icons}/${size}x${size}.png)
  endforeach()
  set(heart_art ${CMAKE_SOURCE_DIR}/assets/art/heart.txt)
  add_custom_command(OUTPUT ${pngs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icons}
    COMMAND vessamire-icon ${heart_art} ${icons} ${sizes}
    DEPENDS vessamire-icon ${heart_art}
    COMMENT "Drawing the desktop icon" VERBATIM)
  add_custom_target(vessamire-icons ALL DEPENDS ${pngs})
  foreach(size ${sizes})
    install(FILES ${icons}/${size}x${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vessamire.png
      COMPONENT game)
  endforeach()

  # Started by name from bin/ (on every PATH); from elsewhere (Debian's /usr/games) by full path.
  set(VESSAMIRE_EXEC vessamire)
  if(NOT VESSAMIRE_INSTALL_GAMESDIR STREQUAL CMAKE_INSTALL_BINDIR)
    set(VESSAMIRE_EXEC ${CMAKE_INSTALL_PREFIX}/${VESSAMIRE_INSTALL_GAMESDIR}/vessamire)
  endif()
  configure_file(${VESSAMIRE_PACKAGING_DIR}/vessamire.desktop.in ${CMAKE_BINARY_DIR}/packaging/vessamire.desktop @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/vessamire.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    COMPONENT game)
  configure_file(${VESSAMIRE_PACKAGING_DIR}/vessamire.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/packaging/org.example.vessamire.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/org.example.vessamire.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)

  # The changelog is in Debian's format (the package is built here, from our own tree).
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${VESSAMIRE_GZIP} -9nc ${VESSAMIRE_PACKAGING_DIR}/changelog > ${changelog}
    DEPENDS ${VESSAMIRE_PACKAGING_DIR}/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(vessamire-changelog ALL DEPENDS ${changelog})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
    ${VESSAMIRE_PACKAGING_DIR}/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vessamire_install_game)

# The icon renderer (its libraries are linked by name, so they may be defined after this).
add_subdirectory(${VESSAMIRE_PACKAGING_DIR} ${CMAKE_BINARY_DIR}/packaging)

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
