# Runs corvane-sim where it must refuse, and checks the exit status, that nothing reached
# standard output and the message on standard error. Variables: SIM, ARGS (separated by '|'), WORKDIR,
# STATUS, and MESSAGE (the exact standard error, without the line end) or PATTERN (a regular
# expression it must match); OUTPUT_PATTERN, where given, a regular expression that standard
# output must match.
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(
  COMMAND "${SIM}" ${ARGS}
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}; standard error: ${errors}")
endif()
if(DEFINED MESSAGE AND NOT errors STREQUAL "${MESSAGE}\n")
  message(FATAL_ERROR "standard error is\n  ${errors}expected\n  ${MESSAGE}")
endif()
if(DEFINED PATTERN AND NOT errors MATCHES "${PATTERN}")
  message(FATAL_ERROR "standard error is\n  ${errors}expected to match\n  ${PATTERN}")
endif()
if(DEFINED OUTPUT_PATTERN AND NOT output MATCHES "${OUTPUT_PATTERN}")
  message(FATAL_ERROR "standard output is\n  ${output}expected to match\n  ${OUTPUT_PATTERN}")
endif()
if(STATUS EQUAL 2 AND NOT output STREQUAL "")
  message(FATAL_ERROR "a refused script must not run, but standard output has\n${output}")
endif()
