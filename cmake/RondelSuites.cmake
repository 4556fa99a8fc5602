# Run after a test program is linked (cmake -P): lists its GoogleTest suites into SUITES_FILE as
#   set(rondel_suites Suite Prefix/Suite ...)
# for the ctest include file written by rondel_test, which adds one ctest test per suite.
# Inputs: TEST_EXECUTABLE, WORKING_DIR, SUITES_FILE, TIMEOUT.

# A filter meant for the test runs must not shorten the list.
unset(ENV{GTEST_FILTER})
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT ${TIMEOUT}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}\n${errors}")
endif()

# Suite lines start in the first column and end with '.', cases are indented; type and value
# comments ("  # GetParam() = ...") are dropped first.
string(REGEX REPLACE "  #[^\n]*" "" output "${output}")
string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." lines "${output}")
set(suites)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n?(.*)\\.$" "\\1" suite "${line}")
  if(NOT suite MATCHES "^DISABLED_")
    list(APPEND suites "${suite}")
  endif()
endforeach()

string(REPLACE ";" " " listed "${suites}")
set(content "set(rondel_suites ${listed})\n")
if(EXISTS "${SUITES_FILE}")
  file(READ "${SUITES_FILE}" old)
endif()
if(NOT content STREQUAL old)
  file(WRITE "${SUITES_FILE}" "${content}")
endif()
