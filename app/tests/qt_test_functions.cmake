# Writes the CTest entries of one Qt Test executable: one entry per test
# function, so that CTest can run the functions of a long test in parallel
# and report each on its own. Run after every link of the executable with
#   -D TEST_EXECUTABLE=... -D TEST_PREFIX=... -D TEST_TIMEOUT=...
#   -D TEST_LABELS=... -D CTEST_FILE=...
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" -functions
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${result})")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(function "${CMAKE_MATCH_1}")
    set(test "${TEST_PREFIX}.${function}")
    string(APPEND content "add_test([=[${test}]=] [=[${TEST_EXECUTABLE}]=] [=[${function}]=])\n")
    string(APPEND content "set_tests_properties([=[${test}]=] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen "
                          "TIMEOUT ${TEST_TIMEOUT} LABELS [=[${TEST_LABELS}]=])\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test functions")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
