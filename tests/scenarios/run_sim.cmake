# Runs corvane-sim and checks what it did. Variables: SIM, ARGS (separated by '|'), WORKDIR,
# STATUS (the exit status, or those allowed separated by ','), and any of: MESSAGE (the exact
# standard error, without the line end) or PATTERN (a regular expression it must match);
# OUTPUT_PATTERN (a regular expression that standard output must match); EXPECTED_OUT and
# EXPECTED_ERR (files that standard output and standard error must equal). A refusal (status
# 2) must write nothing on standard output.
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
if(DEFINED MESSAGE AND NOT errors STREQUAL "${MESSAGE}\n")
  message(FATAL_ERROR "standard error is\n  ${errors}expected\n  ${MESSAGE}")
endif()
if(DEFINED PATTERN AND NOT errors MATCHES "${PATTERN}")
  message(FATAL_ERROR "standard error is\n  ${errors}expected to match\n  ${PATTERN}")
endif()
if(DEFINED OUTPUT_PATTERN AND NOT output MATCHES "${OUTPUT_PATTERN}")
  message(FATAL_ERROR "standard output is\n  ${output}expected to match\n  ${OUTPUT_PATTERN}")
endif()
foreach(stream OUT ERR)
  if(DEFINED EXPECTED_${stream})
    file(READ "${EXPECTED_${stream}}" expected)
    set(actual "${output}")
    if(stream STREQUAL "ERR")
      set(actual "${errors}")
    endif()
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "standard ${stream} is\n${actual}expected\n${expected}")
    endif()
  endif()
endforeach()
if(STATUS STREQUAL "2" AND NOT output STREQUAL "")
  message(FATAL_ERROR "a refused script must not run, but standard output has\n${output}")
endif()
