# Layers the build enforces. Code includes headers as "LAYER/file.h" from src/; a
# target sees only the layers it was given, through one include root per layer
# (build/layers/LAYER holds a link to src/LAYER and nothing else). A target gets
# the roots of its own FOLDERS and, through linking, those of the libraries it USES.
#
#   vessamire_library(NAME
#     FOLDERS folder...      folders of src/ whose headers this library provides
#     SOURCES file...        its sources (a library without sources is INTERFACE)
#     USES target...         libraries below it that it may include and link
#     LINK target...         outside libraries (SDL, curl, ...)
#     STATIC)                a static library whose folders add their sources later
#
# Adding a library: give its folder a CMakeLists.txt that calls this, add the folder
# in src/CMakeLists.txt above the layers it uses, and give it a row in
# scripts/check_layers.cmake so the include check knows where it stands.

function(vessamire_layer_root folder out)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(vessamire_library name)
  cmake_parse_arguments(A "STATIC" "" "FOLDERS;SOURCES;USES;LINK" ${ARGN})
  if(A_SOURCES OR A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  foreach(folder ${A_FOLDERS})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${folder})
      message(FATAL_ERROR "${name}: no folder src/${folder}")
    endif()
    vessamire_layer_root(${folder} root)
    target_include_directories(${name} ${scope} ${root})
  endforeach()
  target_link_libraries(${name} ${scope} ${A_USES} ${A_LINK})
endfunction()

# Sources of one folder (the game's folders and the hosts list theirs this way).
function(vessamire_folder_sources out)
  file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT s)
    message(FATAL_ERROR "no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set(${out} ${s} PARENT_SCOPE)
endfunction()
