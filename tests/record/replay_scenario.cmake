# Runs SCRIPT with the flight recorder on, then replays the recording. Variables: SIM, MODULE,
# SCRIPT, EXPECTED (the script's trace), WORK (a folder of this test's own), DIFF (trace_diff).
#
# The recording reproduces the settings the module read, not the layout of the INI file, so
# the `# ini` lines that list the file after Dispose are the replay's own file: they are left
# out of the comparison of the replay (the recorded run's trace, compared whole, holds them).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(READ "${SCRIPT}" text)
file(WRITE "${WORK}/recorded.scn" "ats-ini Record 1\n${text}")

execute_process(
  COMMAND "${SIM}" --module "${MODULE}" --keep "${WORK}/run" "${WORK}/recorded.scn"
  OUTPUT_FILE "${WORK}/recorded.trace" ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "corvane-sim exited with ${status} on the script with Record=1: ${errors}")
endif()
execute_process(COMMAND "${DIFF}" "${EXPECTED}" "${WORK}/recorded.trace" RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "with Record=1 the trace differs from ${EXPECTED}")
endif()

file(GLOB recordings "${WORK}/run/Corvane-records/*.scn")
list(LENGTH recordings count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one recording in ${WORK}/run/Corvane-records, found ${count}")
endif()

execute_process(
  COMMAND "${SIM}" --module "${MODULE}" ${recordings}
  OUTPUT_FILE "${WORK}/replay.trace" ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the replay of ${recordings} exited with ${status}: ${errors}")
endif()

foreach(trace recorded replay)
  file(READ "${WORK}/${trace}.trace" content)
  string(REGEX REPLACE "# ini[^\n]*\n" "" content "${content}")
  file(WRITE "${WORK}/${trace}.frames" "${content}")
endforeach()
execute_process(COMMAND "${DIFF}" "${WORK}/recorded.frames" "${WORK}/replay.frames" RESULT_VARIABLE different)
if(different)
  # A recording that lost calls says so in the replay's warning.
  message(FATAL_ERROR "the replay of ${recordings} differs from the recorded run ${errors}")
endif()
