# Runs the layer check on a small tree with planted faults: it must fail and name
# each of them, and pass over the includes that point down.
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with upward includes:\n${out}")
endif()
set(expected
  "src/engine/bitmap.h: engine may not include \"startup/main.h\" (game)"
  "src/puzzle/cog.cpp: only the hosts include <SDL.h>, not game"
  "src/leveldata/pack.h: \"../engine/bitmap.h\" reaches out of its folder"
  "src/assets/font.h: assets may not include \"assets/library.h\" (content)")
foreach(line ${expected})
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not report: ${line}\n${out}")
  endif()
endforeach()
foreach(fine "engine may not include \"assets/font.h\"" "game may not include \"engine/bitmap.h\""
             "game may not include \"leveldata/pack.h\"")
  string(FIND "${out}" "${fine}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the layer check refused an include that points down: ${fine}\n${out}")
  endif()
endforeach()
