# Runs corvane-sim and compares its exit status, its standard output with the file EXPECTED_OUT
# and, where EXPECTED_ERR names a file, its standard error with that. Variables: SIM, ARGS
# (separated by '|'), WORKDIR, STATUS (one status, or those allowed separated by ','),
# EXPECTED_OUT, EXPECTED_ERR.
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(
  COMMAND "${SIM}" ${ARGS}
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
cmake_policy(SET CMP0057 NEW)
string(REPLACE "," ";" STATUS "${STATUS}")
if(NOT status IN_LIST STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; standard error: ${errors}")
endif()
file(READ "${EXPECTED_OUT}" expected_output)
if(NOT output STREQUAL expected_output)
  message(FATAL_ERROR "standard output is\n${output}expected\n${expected_output}")
endif()
if(DEFINED EXPECTED_ERR)
  file(READ "${EXPECTED_ERR}" expected_errors)
  if(NOT errors STREQUAL expected_errors)
    message(FATAL_ERROR "standard error is\n${errors}expected\n${expected_errors}")
  endif()
endif()
