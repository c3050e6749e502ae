# Run after a test program is linked: asks it for its tests (--gtest_list_tests) and writes a
# CTest file (OUT) with one test per suite, named PROGRAM.SUITE, that runs the program with a
# filter on the suite. A suite's tests share one process, which starts once (the sanitizer
# builds spend much of a short test's time starting and ending the process) and keep what the
# program loads once (fonts, dictionaries); a failing test is named in the test's output.
#   cmake -D EXE=... -D NAME=... -D OUT=... -D TIMEOUT=... -P list_suites.cmake
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with a dot (a typed or parameterised
  # suite adds a comment after it); test lines are indented.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([=[${NAME}.${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=] --gtest_brief=1)\n"
      "set_tests_properties([=[${NAME}.${suite}]=] PROPERTIES TIMEOUT ${TIMEOUT})\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test suite")
endif()
# Written only when it changes, so that an unchanged program leaves CTest's list as it was.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUT}" "${content}")
endif()
