# Registers the GoogleTest cases of a test binary with CTest.
#
#   corvane_add_gtests(TARGET SHARDS N)
#
# Each case is a CTest test of its own, so that a failure is named by CTest. Under the
# sanitizers a process of a test binary takes seconds to start and stop, which a few hundred
# cases each in a process of their own multiply; there the cases run as N processes instead
# (TARGET.shard-0 to N-1), which share them out through GoogleTest's sharding
# (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), and a shard's output names the case that failed.
# Shards are started before the shorter tests, so that they do not end the run alone.
include(GoogleTest)

function(corvane_add_gtests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "")
  if(NOT CORVANE_SANITIZE)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    return()
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${target}.shard-${index} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target}.shard-${index} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index}"
      COST 1000)
  endforeach()
endfunction()
