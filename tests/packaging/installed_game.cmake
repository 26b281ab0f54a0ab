# Steps of the staged-install tests (run with cmake -P, STEP=install|files|play):
#   install  cmake --install the build into STAGE with DESTDIR, prefix /usr, stripped
#   files    the programs, manual pages, desktop entry, icons and docs are where a desktop
#            looks for them, and the programs report the build's version; the statistics server
#            has its manual page, docs and a systemd unit that starts the installed program as
#            its own user with options it accepts
#   play     the staged game starts level 0 headless from a folder of its own, solves it with
#            its one click and saves the result in the data directory it was given
cmake_minimum_required(VERSION 3.22)
set(root ${STAGE}/root)
set(usr ${root}/usr)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

function(run out)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${STAGE}
    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("'${ARGN}' exited with ${rc}:\n${stdout}\n${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

function(expect_file path)
  if(NOT EXISTS ${usr}/${path} OR IS_DIRECTORY ${usr}/${path})
    fail("not installed: /usr/${path}")
  endif()
endfunction()

# Width and height from a PNG's header chunk.
function(png_size path out)
  file(READ ${path} header LIMIT 24 HEX)
  if(NOT header MATCHES "^89504e470d0a1a0a0000000d49484452")
    fail("${path} is not a PNG")
  endif()
  string(SUBSTRING ${header} 32 8 w)
  string(SUBSTRING ${header} 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out} "${w}x${h}" PARENT_SCOPE)
endfunction()

# The last line of the run's output as JSON.
function(last_dump out text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "^.*\n" "" line "${text}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${STAGE})
  file(MAKE_DIRECTORY ${STAGE})
  run(ignored ${CMAKE_COMMAND} -E env DESTDIR=${root}
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr --strip)

elseif(STEP STREQUAL "files")
  foreach(program vessamire vessamire-levels vessamire-stats)
    expect_file(bin/${program})
    run(version ${usr}/bin/${program} --version)
    if(NOT version STREQUAL "${program} ${VERSION}\n")
      fail("${program} --version printed '${version}', expected '${program} ${VERSION}'")
    endif()
  endforeach()

  # Manual pages, gzipped, made from the programs' own --help.
  foreach(page "man6/vessamire.6:--headless" "man1/vessamire-levels.1:verify" "man8/vessamire-stats.8:--listen")
    string(REPLACE ":" ";" parts ${page})
    list(GET parts 0 file)
    list(GET parts 1 option)
    expect_file(share/man/${file}.gz)
    run(text ${GZIP} -dc ${usr}/share/man/${file}.gz)
    string(REPLACE "-" "\\-" roff_option "${option}")
    string(FIND "${text}" "\\fB${roff_option}\\fR" at)
    get_filename_component(name ${file} NAME_WE)
    string(TOUPPER ${name} title)
    if(NOT text MATCHES "^\\.TH ${title} " OR NOT text MATCHES "\\.SH NAME\n"
       OR NOT text MATCHES "\\.SH SYNOPSIS\n" OR at EQUAL -1)
      fail("${file}.gz is not the expected manual page (from --help, with '${option}'):\n${text}")
    endif()
  endforeach()

  set(desktop share/applications/vessamire.desktop)
  expect_file(${desktop})
  file(STRINGS ${usr}/${desktop} entry)
  foreach(line "[Desktop Entry]" "Type=Application" "Name=Vessamire" "Exec=vessamire" "Icon=vessamire"
               "Categories=Game;LogicGame;")
    list(FIND entry "${line}" at)
    if(at EQUAL -1)
      fail("${desktop} lacks the line '${line}'")
    endif()
  endforeach()

  # The icon at every size from 16 to 256, each as large as its folder says.
  foreach(size 16 24 32 48 64 128 256)
    set(icon share/icons/hicolor/${size}x${size}/apps/vessamire.png)
    expect_file(${icon})
    png_size(${usr}/${icon} got)
    if(NOT got STREQUAL "${size}x${size}")
      fail("${icon} is ${got}")
    endif()
  endforeach()

  foreach(doc README.md LICENSE copyright changelog.gz)
    expect_file(share/doc/vessamire/${doc})
  endforeach()
  file(READ ${usr}/share/doc/vessamire/LICENSE licence)
  if(NOT licence MATCHES "^MIT License" OR NOT licence MATCHES "The Vessamire team")
    fail("share/doc/vessamire/LICENSE is not the MIT licence of the Vessamire team")
  endif()

  # The server's own package: its docs, and its service unit where systemd looks, starting the
  # program installed beside it (not a build folder's), as its own user, data in its state folder.
  foreach(doc copyright changelog.gz)
    expect_file(share/doc/vessamire-stats/${doc})
  endforeach()
  set(unit lib/systemd/system/vessamire-stats.service)
  expect_file(${unit})
  file(STRINGS ${usr}/${unit} lines)
  foreach(line "[Service]" "User=vessamire-stats" "StateDirectory=vessamire-stats" "WantedBy=multi-user.target")
    list(FIND lines "${line}" at)
    if(at EQUAL -1)
      fail("${unit} lacks the line '${line}'")
    endif()
  endforeach()
  list(FILTER lines INCLUDE REGEX "^ExecStart=")
  list(LENGTH lines starts)
  if(NOT starts EQUAL 1 OR NOT lines MATCHES "^ExecStart=/usr/bin/vessamire-stats ")
    fail("${unit} should start /usr/bin/vessamire-stats once: ${lines}")
  endif()
  if(NOT lines MATCHES " --db /var/lib/vessamire-stats/[^ ]+$")
    fail("${unit} keeps the database outside its state folder: ${lines}")
  endif()
  # The staged program parses the unit's options as the service would (a bad one exits with 2).
  string(REGEX REPLACE "^ExecStart=/usr/bin/vessamire-stats " "" args "${lines}")
  separate_arguments(args UNIX_COMMAND "${args}")
  run(help ${usr}/bin/vessamire-stats ${args} --help)
  if(NOT help MATCHES "--listen")
    fail("vessamire-stats ${args} --help printed no usage:\n${help}")
  endif()

  # Nothing else lands outside /usr, and nothing names a folder of this build machine.
  file(GLOB top RELATIVE ${root} ${root}/*)
  if(NOT top STREQUAL "usr")
    fail("the install wrote outside /usr: ${top}")
  endif()

elseif(STEP STREQUAL "play")
  set(game ${usr}/bin/vessamire)
  if(NOT EXISTS ${game})
    fail("the staged game is missing: run packaging.install first")
  endif()
  # The stripped game must not name the asset folders of the tree it was built from.
  foreach(dir ${SOURCE_DIR}/assets ${BUILD_DIR}/assets)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${dir}")
    file(STRINGS ${game} hits REGEX "${pattern}" LIMIT_COUNT 1)
    if(hits)
      fail("the installed game names ${dir}: ${hits}")
    endif()
  endforeach()

  set(home ${STAGE}/home)
  set(data ${home}/data)
  file(REMOVE_RECURSE ${home})
  file(MAKE_DIRECTORY ${home})
  set(env ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME HOME=${home})

  # Where the game draws level 0's one cog, from its own first frame.
  file(WRITE ${STAGE}/look.script "until scene Level 600\nframes 1\ndump\n")
  run(out ${env} ${game} --headless --level 0 --data-dir ${data} --script ${STAGE}/look.script)
  last_dump(dump "${out}")
  string(JSON cogs LENGTH "${dump}" cogs)
  string(JSON best GET "${dump}" level minClicks)
  if(NOT cogs EQUAL 1 OR NOT best EQUAL 1)
    fail("level 0 should have one cog and a best of 1 click: ${dump}")
  endif()
  string(JSON cx GET "${dump}" cogs 0 x)
  string(JSON cy GET "${dump}" cogs 0 y)
  string(JSON camx GET "${dump}" camera 0)
  string(JSON camy GET "${dump}" camera 1)
  # Board and camera sit on whole pixels; the dump writes them as decimals.
  foreach(v cx cy camx camy)
    string(REGEX REPLACE "\\.0*$" "" ${v} "${${v}}")
  endforeach()
  math(EXPR x "${cx} - (${camx})" OUTPUT_FORMAT DECIMAL)
  math(EXPR y "${cy} - (${camy})" OUTPUT_FORMAT DECIMAL)

  # Past the story (any key, the pointer off the toolbar), one click, the turn's 16 frames and more.
  file(WRITE ${STAGE}/solve.script
    "until scene Level 600\nmove 60 50\nframes 2\nkey Space\nframes 4\nclick ${x} ${y}\nframes 40\ndump\n")
  run(out ${env} ${game} --headless --level 0 --data-dir ${data} --script ${STAGE}/solve.script)
  last_dump(dump "${out}")
  string(JSON scene GET "${dump}" scene)
  string(JSON clicks GET "${dump}" level clicks)
  string(JSON over GET "${dump}" level gameOver)
  if(NOT scene STREQUAL "Level" OR NOT clicks EQUAL 1 OR NOT over)
    fail("level 0 was not solved with one click at ${x},${y}: ${dump}")
  endif()
  string(JSON hearts LENGTH "${dump}" hearts)
  math(EXPR last "${hearts} - 1")
  foreach(i RANGE ${last})
    string(JSON rot GET "${dump}" hearts ${i} rot)
    if(NOT rot EQUAL 0)
      fail("heart ${i} is not upright after the win: ${dump}")
    endif()
  endforeach()

  # The win is saved where the game was told, and nowhere in the home folder besides.
  if(NOT EXISTS ${data}/vessamire.json)
    fail("the win was not saved in ${data}")
  endif()
  file(READ ${data}/vessamire.json saved)
  string(JSON hash GET "${saved}" lastPlayed)
  string(JSON done GET "${saved}" levels ${hash} completed)
  string(JSON least GET "${saved}" levels ${hash} leastClicks)
  if(NOT done OR NOT least EQUAL 1)
    fail("the saved record of level 0 is wrong: ${saved}")
  endif()
  file(GLOB_RECURSE stray RELATIVE ${home} ${home}/*)
  list(FILTER stray EXCLUDE REGEX "^data/")
  if(stray)
    fail("the game wrote outside its data directory: ${stray}")
  endif()

else()
  fail("STEP must be install, files or play (got '${STEP}')")
endif()
