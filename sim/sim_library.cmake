# corvane_sim_lib: corvane-sim's code but for its main and its module loader, built once and
# linked by each program that drives a module the way corvane-sim does (corvane-sim, and
# corvane-sim-linked and corvane-sim-pe32, which pick another loader). Included by
# sim/CMakeLists.txt and by sim/loaders/pe32, a project of its own. SETTINGS_CODE is the target
# with the module's settings record and Linux profile layer (corvane_core in the project):
# --explain-ini reads INI files with the module's own code.
# The drive report's page, style and script (report/page.*) as string constants in
# OUT/report/report_assets.h: the page carries them inline. Read again when one changes.
function(corvane_report_assets source out)
  set(header "// Made by the build from ${source}/page.html, page.css and page.js.\n#pragma once\n")
  string(APPEND header "#include <string_view>\nnamespace corvane::sim {\n")
  foreach(part page:html style:css script:js)
    string(REPLACE ":" ";" part ${part})
    list(GET part 0 name)
    list(GET part 1 extension)
    set(file ${source}/page.${extension})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    string(SUBSTRING ${name} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${name} 1 -1 others)
    string(APPEND header "inline constexpr std::string_view report${first}${others} = R\"corvane_page(${text})corvane_page\";\n")
  endforeach()
  string(APPEND header "}  // namespace corvane::sim\n")
  file(WRITE ${out}/report/report_assets.h.new "${header}")
  configure_file(${out}/report/report_assets.h.new ${out}/report/report_assets.h COPYONLY)
endfunction()

function(corvane_sim_library settings_code)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(sources
    command_line.cpp
    script_args.cpp
    script.cpp
    script_numbers.cpp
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
    explain.cpp
    train.cpp
    plot.cpp
    beacon_kinds.cpp
    view_fields.cpp
    build_identity.cpp
    ini_explain.cpp
    report/drive_data.cpp
    report/report_page.cpp)
  if(WIN32)
    list(APPEND sources host_os_win32.cpp)
  else()
    list(APPEND sources host_os_posix.cpp)
  endif()
  list(TRANSFORM sources PREPEND ${dir}/)
  add_library(corvane_sim_lib STATIC ${sources})
  corvane_report_assets(${dir}/report ${CMAKE_CURRENT_BINARY_DIR}/report_assets)
  target_include_directories(corvane_sim_lib PUBLIC ${dir} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/report_assets)
  target_include_directories(corvane_sim_lib PUBLIC ${dir})
  # --version and the event log name the build (corvane_build.h).
  include(${dir}/../cmake/build_identity.cmake)
  corvane_build_identity(corvane_sim_lib)
  target_link_libraries(corvane_sim_lib PUBLIC ${settings_code})
endfunction()
