# Records the diagnostics' digitized speech test message with the device's own speech engine:
# cmake -DTTSDRV=... -DDICT=tts_us.dic -DDATA=data/help/speech_test.txt -DOUT=<file> -P gen_help_speech.cmake
# DATA holds the sentence on its one line that is not a comment; OUT becomes a wave file,
# 16-bit mono at 11025 Hz. No sentence, more than one, or a failing engine stops the build.
file(STRINGS ${DATA} lines ENCODING UTF-8)
set(sentence "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT sentence STREQUAL "")
    message(FATAL_ERROR "${DATA}: more than one sentence line")
  endif()
  set(sentence "${line}")
endforeach()
if(sentence STREQUAL "")
  message(FATAL_ERROR "${DATA}: no sentence")
endif()
get_filename_component(folder ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
execute_process(COMMAND ${TTSDRV} --text "${sentence}" --wav ${OUT}.tmp --dict ${DICT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT EXISTS ${OUT}.tmp)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "${DATA}: the speech engine failed (${result}): ${error}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
