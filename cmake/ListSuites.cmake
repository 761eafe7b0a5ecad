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
# A suite's line starts in the first column and ends its name with a dot (a
# typed suite adds "  # TypeParam = ..."); its tests follow, indented. The
# instances of a parameterised suite ("Prefix/Suite") are cases of their own,
# each as long as a test, that run side by side: they are listed one a line
# as "Prefix/Suite.Test/0".
set(suites "")
set(parameterised "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "/")
      set(parameterised "${suite}")
    else()
      set(parameterised "")
      list(APPEND suites "${suite}")
    endif()
  elseif(parameterised AND line MATCHES "^  ([^ ]+)")
    list(APPEND suites "${parameterised}.${CMAKE_MATCH_1}")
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
