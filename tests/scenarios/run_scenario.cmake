# Runs one scenario through corvane-sim and compares its output with the expected file byte
# for byte. Variables: SIM, MODULE, SCRIPT, EXPECTED, ACTUAL, DIFF (the trace_diff tool),
# MODE (trace or events).
if(MODE STREQUAL "events")
  set(extra --events)
endif()
if(NOT EXISTS "${EXPECTED}")
  message(FATAL_ERROR "no expected output ${EXPECTED}; review the run's output and write it with "
                      "tests/scenarios/regen.sh")
endif()
execute_process(
  COMMAND "${SIM}" --module "${MODULE}" ${extra} "${SCRIPT}"
  OUTPUT_FILE "${ACTUAL}"
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "corvane-sim exited with ${status}: ${errors}")
endif()
execute_process(COMMAND "${DIFF}" "${EXPECTED}" "${ACTUAL}" RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "${SCRIPT}: output differs from the expected ${MODE}")
endif()
