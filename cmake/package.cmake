# The Debian package and the tarball, made by CPack from the install rules (scripts/package).
set(VESSAMIRE_MAINTAINER "The Vessamire team <team@vessamire.example.org>" CACHE STRING
  "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME vessamire)
set(CPACK_PACKAGE_VENDOR "The Vessamire team")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VESSAMIRE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL https://vessamire.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pixel-art puzzle game about mending hearts")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
# Packages are made per component (see COMPONENT in cmake/install.cmake); the "game" component
# is the vessamire package and tarball. A component without a package described here is left out.
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME vessamire)
set(CPACK_ARCHIVE_GAME_FILE_NAME vessamire-${PROJECT_VERSION}-Linux)
# The tarball unpacks into one folder of its own (packaging/cpack_options.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_options.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# Native package: the game and its packaging live in one tree, so the version has no revision
# and the changelog is share/doc/vessamire/changelog.gz.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Found from the binaries by dpkg-shlibdeps, never typed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The synopsis line is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the extended text below it.
set(CPACK_PACKAGE_DESCRIPTION "Each level of Vessamire is a small board of hearts and cogs. Clicking a cog
turns the block of hearts around it a quarter turn clockwise, and a level is
solved when every heart is upright. Every level has a best-possible number of
clicks to beat, and a short story is told a line per level across 37 levels.
.
The package also holds vessamire-levels, the level designer's tool, which
builds level packs and proves each level's best-possible count.")
set(CPACK_DEBIAN_GAME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

include(CPack)
