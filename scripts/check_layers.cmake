# Fails when a file under src/ includes a header of a layer it may not use.
#   cmake -DROOT=<checkout> -P scripts/check_layers.cmake
# The table below is the house plan's arrows; the build's include roots enforce the
# same, and this check keeps it so even where a target's roots were widened by hand.
cmake_minimum_required(VERSION 3.22)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<checkout> -P check_layers.cmake")
endif()

# Where a path of src/ stands: the first matching row wins.
set(layer_rows
  "content=^content/"
  "assets=^assets/"
  "leveldata=^leveldata/"
  "solver=^solver/"
  "engine=^engine/"
  "headless=^platform/headless/"
  "sdl=^platform/sdl/"
  "web=^platform/web/"
  "platform=^platform/[^/]+$"
  "context=^context/"
  "progress=^progress/"
  "audio=^audio/"
  "widgets=^widgets/"
  "puzzle=^puzzle/"
  "screens=^screens/"
  "startup=^startup/"
  "server=^server/"
  "app=^app/")

# What each layer may include besides itself.
set(may_leveldata)
set(may_assets)
set(may_solver leveldata)
set(may_engine assets)
set(may_content assets engine)
set(may_platform engine assets content)
set(may_headless platform engine assets content)
set(may_sdl platform engine assets content)
set(may_web platform engine assets content)
# The game, bottom up: each folder sees the ones below it.
set(game_base engine assets content leveldata solver)
set(may_context ${game_base})
set(may_progress context ${game_base})
set(may_audio progress context ${game_base})
set(may_widgets audio progress context ${game_base})
set(may_puzzle widgets audio progress context ${game_base})
set(may_screens puzzle widgets audio progress context ${game_base})
set(may_startup screens puzzle widgets audio progress context ${game_base})
set(may_server solver leveldata assets)
set(may_app startup screens puzzle widgets audio progress context platform headless sdl web engine assets content leveldata
    solver)

# Outside libraries only the hosts may touch.
set(only_sdl "^SDL" sdl)
set(only_curl "^curl/" platform headless sdl)

function(layer_of path out)
  foreach(row ${layer_rows})
    string(REGEX MATCH "^([a-z]+)=(.*)$" _ "${row}")
    set(name ${CMAKE_MATCH_1})
    if(path MATCHES "${CMAKE_MATCH_2}")
      set(${out} ${name} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(faults)
file(GLOB_RECURSE files RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
list(SORT files)
foreach(file ${files})
  layer_of(${file} layer)
  if(NOT layer)
    list(APPEND faults "src/${file}: its folder has no row in the layer table (scripts/check_layers.cmake)")
    continue()
  endif()
  file(STRINGS ${ROOT}/src/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "\\.\\.")
        list(APPEND faults "src/${file}: \"${header}\" reaches out of its folder (include it as LAYER/file.h)")
        continue()
      endif()
      if(NOT header MATCHES "/")
        continue()  # a header beside it, in its own folder
      endif()
      # Folder to folder, for the check below that no two include each other.
      get_filename_component(from ${file} DIRECTORY)
      get_filename_component(to ${header} DIRECTORY)
      if(NOT from STREQUAL to AND NOT DEFINED edge_${from}+${to})
        set(edge_${from}+${to} "src/${file} includes \"${header}\"")
        list(APPEND edges "${from}+${to}")
      endif()
      layer_of(${header} target)
      if(NOT target)
        list(APPEND faults "src/${file}: \"${header}\" is in no layer")
      elseif(NOT target STREQUAL layer AND NOT target IN_LIST may_${layer})
        list(APPEND faults "src/${file}: ${layer} may not include \"${header}\" (${target})")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header ${CMAKE_MATCH_1})
      foreach(lib sdl curl)
        set(rule ${only_${lib}})
        list(POP_FRONT rule pattern)
        if(header MATCHES "${pattern}" AND NOT layer IN_LIST rule)
          list(APPEND faults "src/${file}: only the hosts include <${header}>, not ${layer}")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

# Two folders in one layer, or a layer split over folders, could still include
# each other both ways; no two folders may.
foreach(edge ${edges})
  string(REPLACE "+" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(from STRLESS to AND DEFINED edge_${to}+${from})
    list(APPEND faults "src/${from} and src/${to} include each other: ${edge_${from}+${to}}; ${edge_${to}+${from}}")
  endif()
endforeach()

list(LENGTH files checked)
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes that break the layers:\n${text}")
endif()
message(STATUS "layers: ${checked} files, every include points down")
