# Renders the reminder sounds of data/sounds.txt into the shared recordings of the device
# image with sox: cmake -DSOX=... -DDATA=data/sounds.txt -DOUT=<folder> -P gen_sounds.cmake.
# Each line "N NAME ARGS..." becomes OUT/R0N.WAV, 22050 Hz, mono, 16 bits. A bad line or a
# failing sox run stops the build.
file(STRINGS ${DATA} lines)
file(MAKE_DIRECTORY ${OUT})
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([1-9])[ \t]+([A-Za-z]+)[ \t]+(.+)$")
    message(FATAL_ERROR "${DATA}: bad line: ${line}")
  endif()
  set(number ${CMAKE_MATCH_1})
  separate_arguments(args UNIX_COMMAND "${CMAKE_MATCH_3}")
  execute_process(COMMAND ${SOX} -q -n -r 22050 -c 1 -b 16 ${OUT}/R0${number}.WAV ${args}
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${DATA}: sound ${number}: sox failed: ${error}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(NOT count EQUAL 9)
  message(FATAL_ERROR "${DATA}: ${count} sounds, 9 expected")
endif()
