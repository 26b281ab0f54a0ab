# The game's sounds as they are stored: the synthesizer's PCM compressed to Ogg
# Vorbis by SoX, by one rule for the desktop (which embeds them and decodes them
# with stb_vorbis) and the browser (which serves them to the page). -R keeps
# SoX's stream numbers fixed, so every build makes the same bytes.
set(VESSAMIRE_SOUNDS rotate complete music)
set(VESSAMIRE_SOUND_QUALITY 6)

# Makes OUT_DIR/NAME.ogg from WAV_DIR/NAME.wav for every sound, under the
# target TARGET; further arguments are what the WAV files depend on.
function(vessamire_compress_sounds WAV_DIR OUT_DIR TARGET)
  find_program(SOX sox)
  if(NOT SOX)
    message(FATAL_ERROR "sox is missing: it compresses the game's sounds (scripts/setup installs it)")
  endif()
  set(oggs)
  foreach(s ${VESSAMIRE_SOUNDS})
    add_custom_command(OUTPUT ${OUT_DIR}/${s}.ogg
      COMMAND ${CMAKE_COMMAND} -E make_directory ${OUT_DIR}
      COMMAND ${SOX} -R ${WAV_DIR}/${s}.wav -C ${VESSAMIRE_SOUND_QUALITY} ${OUT_DIR}/${s}.ogg
      DEPENDS ${WAV_DIR}/${s}.wav ${ARGN}
      COMMENT "Compressing ${s}" VERBATIM)
    list(APPEND oggs ${OUT_DIR}/${s}.ogg)
  endforeach()
  add_custom_target(${TARGET} DEPENDS ${oggs})
endfunction()
