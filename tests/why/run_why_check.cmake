# Writes the random drives (a fixed seed: the same drives every run) and checks the
# explanations of every scenario, example, recipe and drive.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/random-drives.py ${WORK} 300 31 RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "random-drives.py failed: ${status}")
endif()
file(GLOB scenarios ${SOURCE}/tests/scenarios/*.scn ${SOURCE}/scenarios/*.scn ${SOURCE}/scenarios/cookbook/*.scn)
list(FILTER scenarios EXCLUDE REGEX "/sim-stub-[^/]*$")
file(GLOB drives ${WORK}/*.scn)
execute_process(COMMAND ${CHECK} ${scenarios} ${drives} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "false explanations (above)")
endif()
