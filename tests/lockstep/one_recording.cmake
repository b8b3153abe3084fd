# Runs SCRIPT with Record=1 through SIM with --keep WORKDIR/run and checks that the run leaves
# one recording, the module's: the lock-step's copy records nothing. Variables: SIM, MODULE,
# SCRIPT, WORKDIR.
file(REMOVE_RECURSE ${WORKDIR}/run)
file(MAKE_DIRECTORY ${WORKDIR})
file(READ ${SCRIPT} text)
file(WRITE ${WORKDIR}/recorded.scn "ats-ini Record 1\n${text}\ndispose\n")
execute_process(COMMAND ${SIM} --module ${MODULE} --keep ${WORKDIR}/run ${WORKDIR}/recorded.scn
  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}: ${errors}")
endif()
file(GLOB_RECURSE files RELATIVE ${WORKDIR}/run ${WORKDIR}/run/*)
list(FILTER files EXCLUDE REGEX "^(Corvane\\.so|Corvane\\.ini|ATS\\.INI)$")
list(LENGTH files count)
if(NOT count EQUAL 1 OR NOT files MATCHES "^Corvane-records/Corvane-[0-9-]+\\.scn$")
  message(FATAL_ERROR "expected one recording in Corvane-records, the run folder holds: ${files}")
endif()
