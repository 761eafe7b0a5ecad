# Run after a GoogleTest program is linked (cmake -P): writes the names of its
# test suites, one a line, to OUT, as the program lists them. The file is
# rewritten only when the list changes, so that CTest's include files stay
# put across builds that change no suite.
#   -D EXE=<program> -D OUT=<file> -D TIMEOUT=<seconds>
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT ${TIMEOUT})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}\n${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot;
  # a typed suite adds "  # TypeParam = ...".
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(JOIN suites "\n" text)
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL "${text}\n")
  file(WRITE "${OUT}" "${text}\n")
endif()
