# Runs the layer check on a small tree with planted faults: it must fail and name
# each of them, and pass over the includes that point down.
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} -P ${CHECK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with upward includes:\n${out}")
endif()
# The messages wrap; compare them as one line.
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
set(expected
  "src/engine/bitmap.h: engine may not include \"startup/main.h\" (startup)"
  "src/puzzle/cog.cpp: only the hosts include <SDL.h>, not puzzle"
  "src/leveldata/pack.h: \"../engine/bitmap.h\" reaches out of its folder"
  "src/assets/font.h: assets may not include \"content/library.h\" (content)"
  "src/assets and src/engine include each other"
  # The game, one upward include per folder.
  "src/context/game.h: context may not include \"progress/saved_data.h\" (progress)"
  "src/progress/saved_data.h: progress may not include \"puzzle/level.h\" (puzzle)"
  "src/progress/saved_data.h: progress may not include \"audio/audio.h\" (audio)"
  "src/audio/audio.h: audio may not include \"screens/menu.h\" (screens)"
  "src/widgets/button.h: widgets may not include \"puzzle/level.h\" (puzzle)"
  "src/puzzle/level.h: puzzle may not include \"screens/menu.h\" (screens)"
  "src/screens/menu.h: screens may not include \"startup/main.h\" (startup)"
  "src/startup/main.h: startup may not include \"app/step.h\" (app)")
foreach(line ${expected})
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not report: ${line}\n${out}")
  endif()
endforeach()
foreach(fine "engine may not include \"assets/font.h\"" "startup may not include \"engine/bitmap.h\""
             "startup may not include \"leveldata/pack.h\"" "startup may not include \"screens/menu.h\""
             "screens may not include \"puzzle/level.h\"" "puzzle may not include \"widgets/button.h\""
             "widgets may not include \"audio/audio.h\"" "audio may not include \"progress/saved_data.h\""
             "progress may not include \"context/game.h\"" "context may not include \"engine/bitmap.h\"")
  string(FIND "${out}" "${fine}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the layer check refused an include that points down: ${fine}\n${out}")
  endif()
endforeach()
