# The version for the projects of their own (the fuzzers, corvane-sim-pe32) that build the
# module's or corvane-sim's code: read from the one place it is set, project(Corvane VERSION ...)
# in the root CMakeLists.txt, into CORVANE_VERSION. Include it with CORVANE_ROOT set.
file(STRINGS ${CORVANE_ROOT}/CMakeLists.txt corvane_version_line REGEX "^project\\(Corvane VERSION ")
string(REGEX REPLACE "^project\\(Corvane VERSION ([0-9.]+) .*" "\\1" CORVANE_VERSION "${corvane_version_line}")
if(NOT CORVANE_VERSION MATCHES "^[0-9.]+$")
  message(FATAL_ERROR "no version in the line project(Corvane VERSION ...) of ${CORVANE_ROOT}/CMakeLists.txt")
endif()
