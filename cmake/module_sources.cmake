# The module's supervision code: every system, the frame, the flight recorder and the settings,
# without the platform's layer, load hooks and exports. The one list of corvane_core's sources,
# also compiled into corvane-sim-pe32 (sim/loaders/pe32) as its lock-step copy of the module.
function(corvane_module_sources out root)
  file(GLOB sources CONFIGURE_DEPENDS
    ${root}/src/core/*.cpp ${root}/src/plugin/*.cpp ${root}/src/record/*.cpp ${root}/src/settings/*.cpp
    ${root}/src/ps/*.cpp ${root}/src/p/*.cpp ${root}/src/sn/*.cpp ${root}/src/eb/*.cpp ${root}/src/cab/*.cpp)
  # The platform's load hooks belong to the module file alone.
  list(FILTER sources EXCLUDE REGEX "/plugin/entry_[a-z0-9]+\\.cpp$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
