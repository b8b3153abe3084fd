# The build identity: which source a build was made from, so that a problem report names the
# exact module. It is the commit's short hash, with "-dirty" when the working tree had changes
# (untracked files included), or "unknown" when the source is not a git checkout (or
# CORVANE_BUILD_ID, given when configuring, for builds from a source archive).
#
# Included, it defines corvane_build_identity(TARGET): TARGET may include "corvane_build.h",
# which is written again at every build (only when it changes, so nothing recompiles needlessly):
#
#   CORVANE_BUILD_ID       "27be962-dirty"
#   CORVANE_VERSION_BUILD  "2.21 build 27be962-dirty"
#   CORVANE_IDENTITY       "Corvane 2.21 build 27be962-dirty" (how the module names itself; corvane-sim
#                          finds it in a module file, sim/build_identity.cpp)
#
# and build-identity.txt beside it holds the identity alone, for the package's name.
# Run as a script (cmake -P) it writes them: -DSOURCE_DIR -DOUTPUT_DIR -DVERSION [-DBUILD_ID].

if(CMAKE_SCRIPT_MODE_FILE)
  set(identity "${BUILD_ID}")
  if(identity STREQUAL "")
    execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
                    OUTPUT_VARIABLE hash RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed OR hash STREQUAL "")
      set(identity unknown)
    else()
      execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain
                      OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
      if(failed OR NOT changes STREQUAL "")
        set(identity "${hash}-dirty")
      else()
        set(identity "${hash}")
      endif()
    endif()
  endif()
  file(MAKE_DIRECTORY "${OUTPUT_DIR}")
  set(header "// Written by cmake/build_identity.cmake at every build.\n"
             "#pragma once\n"
             "#define CORVANE_BUILD_ID \"${identity}\"\n"
             "#define CORVANE_VERSION_BUILD \"${VERSION} build ${identity}\"\n"
             "#define CORVANE_IDENTITY \"Corvane ${VERSION} build ${identity}\"\n")
  string(CONCAT header ${header})
  foreach(pair "corvane_build.h|${header}" "build-identity.txt|${identity}\n")
    string(FIND "${pair}" "|" bar)
    string(SUBSTRING "${pair}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${pair}" ${bar} -1 text)
    set(old "")
    if(EXISTS "${OUTPUT_DIR}/${name}")
      file(READ "${OUTPUT_DIR}/${name}" old)
    endif()
    if(NOT old STREQUAL text)
      file(WRITE "${OUTPUT_DIR}/${name}" "${text}")
    endif()
  endforeach()
  return()
endif()

set(CORVANE_BUILD_ID "" CACHE STRING "Build identity for a build not made from a git checkout (default: the commit)")
set(CORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(CORVANE_BUILD_IDENTITY_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(corvane_build_identity target)
  if(NOT TARGET corvane_build_identity)
    add_custom_target(corvane_build_identity
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${CORVANE_GENERATED_DIR}
              -DVERSION=${PROJECT_VERSION} -DBUILD_ID=${CORVANE_BUILD_ID} -P ${CORVANE_BUILD_IDENTITY_SCRIPT}
      BYPRODUCTS ${CORVANE_GENERATED_DIR}/corvane_build.h ${CORVANE_GENERATED_DIR}/build-identity.txt
      COMMENT "Build identity"
      VERBATIM)
  endif()
  add_dependencies(${target} corvane_build_identity)
  target_include_directories(${target} PRIVATE ${CORVANE_GENERATED_DIR})
endfunction()
