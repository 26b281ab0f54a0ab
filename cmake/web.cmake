# The browser build, configured with emcmake. No SDL, curl or test libraries
# here: the browser host (src/platform/web) speaks to the page instead. The
# build-time tools (asset embedding, the level pack, the synthesizer) run
# natively, from the native build given as VESSAMIRE_HOST_TOOLS.
set(VESSAMIRE_TESTS OFF)
set(VESSAMIRE_BENCH OFF)
set(VESSAMIRE_HOST_TOOLS "" CACHE PATH "a native build folder holding vessamire-embed, -levels and -synth")
if(NOT VESSAMIRE_HOST_TOOLS)
  message(FATAL_ERROR "the browser build needs -DVESSAMIRE_HOST_TOOLS=<native build folder> (scripts/web sets it)")
endif()

# The game throws and catches (damaged packs, stores, replies): exceptions on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Header-only libraries from the system, seen through a folder of their own so
# that no other system header leaks into the browser's sysroot.
set(web_sysinc ${CMAKE_BINARY_DIR}/system-include)
file(MAKE_DIRECTORY ${web_sysinc})
foreach(lib nlohmann stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing (scripts/setup installs it)")
  endif()
  if(NOT EXISTS ${web_sysinc}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${web_sysinc}/${lib} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_sysinc})
set(STB_INCLUDE_DIR ${web_sysinc}/stb)

foreach(tool embed:tools/embed levels:tools/levels synth:tools/synth)
  string(REPLACE ":" ";" parts ${tool})
  list(GET parts 0 name)
  list(GET parts 1 dir)
  set(path ${VESSAMIRE_HOST_TOOLS}/${dir}/vessamire-${name})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: build the native tools first (scripts/web does)")
  endif()
  add_executable(vessamire-${name} IMPORTED GLOBAL)
  set_target_properties(vessamire-${name} PROPERTIES IMPORTED_LOCATION ${path})
endforeach()

# The sounds: rendered by the synthesizer, then compressed for the page (the
# browser decodes them); not embedded, so the module stays small and the
# loading screen has real bytes to count.
function(vessamire_web_sounds)
  set(wav_dir ${CMAKE_BINARY_DIR}/generated/sounds)
  set(page_dir ${CMAKE_BINARY_DIR}/page)
  set(wavs ${wav_dir}/rotate.wav ${wav_dir}/complete.wav ${wav_dir}/music.wav)
  add_custom_command(OUTPUT ${wavs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${wav_dir}
    COMMAND vessamire-synth ${wav_dir}
    DEPENDS vessamire-synth
    COMMENT "Rendering sounds" VERBATIM)
  # The same files the desktop embeds, by the same rule.
  vessamire_compress_sounds(${wav_dir} ${page_dir}/sounds vessamire_web_sounds)
endfunction()

# The module and the page around it, all in ${CMAKE_BINARY_DIR}/page (called from src/app).
function(vessamire_web_program)
  set(page_dir ${CMAKE_BINARY_DIR}/page)
  add_executable(vessamire web_main.cpp)
  target_link_libraries(vessamire PRIVATE vessamire_step vessamire_web vessamire_game)
  set_target_properties(vessamire PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${page_dir} SUFFIX ".js")
  target_link_options(vessamire PRIVATE
    -sFETCH=1
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    -sENVIRONMENT=web
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_vessamire_dump','_vessamire_file_opened','_vessamire_file_cancelled','_vessamire_store_changed','_vessamire_pasted','_vessamire_job_failed']"
    "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']")
  # The worker that runs background jobs (a board's proof) off the page's frames: a program of
  # its own, since the page has no threads (it is served without cross-origin isolation).
  add_executable(vessamire_jobs job_worker.cpp)
  target_link_libraries(vessamire_jobs PRIVATE vessamire_solver)
  set_target_properties(vessamire_jobs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${page_dir} SUFFIX ".js")
  target_link_options(vessamire_jobs PRIVATE
    -sBUILD_AS_WORKER=1
    -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=worker
    "-sEXPORTED_FUNCTIONS=['_main','_vessamire_job']"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/jobs_start.js")
  set_target_properties(vessamire_jobs PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/jobs_start.js)
  # The page around the module: sizes and version written in, the service
  # worker, the manifest and icons, and gzip copies (web/make_page.py).
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(web_dir ${CMAKE_SOURCE_DIR}/web)
  set(sounds)
  foreach(s ${VESSAMIRE_SOUNDS})
    list(APPEND sounds ${page_dir}/sounds/${s}.ogg)
  endforeach()
  add_custom_command(OUTPUT ${page_dir}/index.html ${page_dir}/sw.js ${page_dir}/host.js
    COMMAND ${Python3_EXECUTABLE} ${web_dir}/make_page.py ${web_dir} ${page_dir} ${CMAKE_SOURCE_DIR}/assets/art/heart.txt
    DEPENDS vessamire vessamire_jobs ${sounds} ${web_dir}/make_page.py ${web_dir}/index.html ${web_dir}/host.js ${web_dir}/sw.js
            ${web_dir}/manifest.webmanifest ${CMAKE_SOURCE_DIR}/assets/art/heart.txt
    COMMENT "Finishing the page" VERBATIM)
  add_custom_target(vessamire_web_page ALL DEPENDS ${page_dir}/index.html)
  add_dependencies(vessamire_web_page vessamire_web_sounds)
endfunction()

# A page of its own for the browser tests: the host's HTTP through fetch (tests/web).
function(vessamire_web_check)
  set(check_dir ${CMAKE_BINARY_DIR}/check)
  add_executable(web_host_check ${CMAKE_SOURCE_DIR}/tests/web/web_host_check.cpp)
  target_link_libraries(web_host_check PRIVATE vessamire_web)
  set_target_properties(web_host_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${check_dir} SUFFIX ".js")
  target_link_options(web_host_check PRIVATE -sFETCH=1 -sENVIRONMENT=web "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString']")
  set(files)
  foreach(f check.html:index.html reply.txt:reply.txt)
    string(REPLACE ":" ";" parts ${f})
    list(GET parts 0 from)
    list(GET parts 1 to)
    add_custom_command(OUTPUT ${check_dir}/${to}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tests/web/${from} ${check_dir}/${to}
      DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/${from} VERBATIM)
    list(APPEND files ${check_dir}/${to})
  endforeach()
  add_custom_command(OUTPUT ${check_dir}/host.js
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/host.js ${check_dir}/host.js
    DEPENDS ${CMAKE_SOURCE_DIR}/web/host.js VERBATIM)
  add_custom_target(web_host_check_page ALL DEPENDS ${files} ${check_dir}/host.js)
  add_dependencies(web_host_check web_host_check_page)
endfunction()
