# corvane_sim_lib: corvane-sim's code but for its main and its module loader, built once and
# linked by each program that drives a module the way corvane-sim does (corvane-sim, and
# corvane-sim-linked and corvane-sim-pe32, which pick another loader). Included by
# sim/CMakeLists.txt and by sim/loaders/pe32, a project of its own. SETTINGS_CODE is the target
# with the module's settings record and Linux profile layer (corvane_core in the project):
# --explain-ini reads INI files with the module's own code.
function(corvane_sim_library settings_code)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(sources
    command_line.cpp
    script.cpp
    script_source.cpp
    recording_gaps.cpp
    lint.cpp
    setup_files.cpp
    module_api.cpp
    runner.cpp
    session.cpp
    sweep.cpp
    trace.cpp
    event_log.cpp
    train.cpp
    plot.cpp
    beacon_kinds.cpp
    ini_explain.cpp)
  if(WIN32)
    list(APPEND sources host_os_win32.cpp)
  else()
    list(APPEND sources host_os_posix.cpp)
  endif()
  list(TRANSFORM sources PREPEND ${dir}/)
  add_library(corvane_sim_lib STATIC ${sources})
  target_include_directories(corvane_sim_lib PUBLIC ${dir})
  target_compile_definitions(corvane_sim_lib PRIVATE CORVANE_SIM_VERSION="${PROJECT_VERSION}")
  target_link_libraries(corvane_sim_lib PUBLIC ${settings_code})
endfunction()
