# cmake -P script: runs tests/support/caseSummary.cmake (SUMMARY) over the reports in
# caseSummary/: each case counted by its outcome, each skip printed with its decoded reason, and
# a skip without a reason named and failing the summary.
cmake_minimum_required(VERSION 3.20)

# summarize(FOLDER EXPECTED_RESULT LINE...): the summary of FOLDER's reports ends with
# EXPECTED_RESULT (0 or 1) and prints each LINE.
function(summarize folder expected_result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DREPORT_DIR=${CMAKE_CURRENT_LIST_DIR}/caseSummary/${folder}
      -P ${SUMMARY}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  if(NOT result EQUAL expected_result)
    message(FATAL_ERROR
      "${folder}: the summary ended with ${result}, not ${expected_result}:\n${err}")
  endif()
  foreach(line IN LISTS ARGN)
    string(FIND "${err}" "${line}\n" at)
    if(at LESS 0)
      message(FATAL_ERROR "${folder}: the summary lacks the line \"${line}\":\n${err}")
    endif()
  endforeach()
endfunction()

summarize(explained 0
  "sample_tests: 2 passed, 1 skipped, 1 failed, 1 disabled"
  "  skipped S.WithReason: Wine lets root write a read-only file & \"more\" <x>"
  "  failed  S.Fails"
  "test cases: 2 passed, 1 skipped, 1 failed in 1 programs")
summarize(unexplained 1
  "other_tests: 1 passed, 1 skipped"
  "  skipped U.NoReason: NO REASON GIVEN"
  "    other_tests: U.NoReason")
