# The release of the 32-bit Windows build, as `cmake --install` puts it in a folder and as the
# package target zips it (dist/Corvane-<version>-<build>-win32.zip): README.txt, the module (and
# the 64-bit one in x64/), a sample settings file, the 32-bit corvane-sim.exe with the example scenarios, the user
# documentation and the changelog as HTML pages, and the licence. Files go in as built (nothing
# is stripped on the way), so the package's Corvane.dll is byte for byte build/win32/Corvane.dll;
# tools/check-release.py checks it. README.txt, Corvane.ini, the scenarios and the pages are
# written for Windows users from package/, scenarios/, docs/ and CHANGELOG.md by
# tools/package-docs.py at every build.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CORVANE_PACKAGE_TEXTS ${CMAKE_BINARY_DIR}/package-texts)
set(corvane_shipped_docs user-guide driver-keys beacons cookbook cab-wiring corvane-sim changelog)
file(GLOB_RECURSE corvane_shipped_scenarios CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} scenarios/*.scn)
set(corvane_shipped_texts ${CORVANE_PACKAGE_TEXTS}/README.txt ${CORVANE_PACKAGE_TEXTS}/Corvane.ini)
foreach(doc ${corvane_shipped_docs})
  list(APPEND corvane_shipped_texts ${CORVANE_PACKAGE_TEXTS}/docs/${doc}.html)
endforeach()
list(TRANSFORM corvane_shipped_scenarios PREPEND ${CORVANE_PACKAGE_TEXTS}/ OUTPUT_VARIABLE corvane_scenario_texts)
list(APPEND corvane_shipped_texts ${corvane_scenario_texts})
add_custom_target(corvane_package_texts ALL
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/package-docs.py ${CORVANE_PACKAGE_TEXTS}
          ${PROJECT_VERSION} ${CORVANE_GENERATED_DIR}/build-identity.txt
  BYPRODUCTS ${corvane_shipped_texts}
  VERBATIM)
add_dependencies(corvane_package_texts corvane_build_identity)
install(FILES ${CORVANE_PACKAGE_TEXTS}/README.txt ${CORVANE_PACKAGE_TEXTS}/Corvane.ini DESTINATION .)
install(TARGETS Corvane LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(TARGETS corvane-sim RUNTIME DESTINATION .)
# For hosts that run as 64-bit processes: the win64 preset's module, byte for byte as built
# there (tools/release.sh builds it first; tools/cross-check.sh runs it under Wine).
set(CORVANE_WIN64_MODULE ${PROJECT_SOURCE_DIR}/build/win64/Corvane.dll CACHE FILEPATH
  "The 64-bit Corvane.dll the release ships as x64/Corvane.dll")
install(FILES ${CORVANE_WIN64_MODULE} DESTINATION x64)
install(FILES LICENSE DESTINATION .)
list(TRANSFORM corvane_shipped_docs REPLACE "(.+)" "${CORVANE_PACKAGE_TEXTS}/docs/\\1.html")
install(FILES ${corvane_shipped_docs} DESTINATION docs)
foreach(scenario ${corvane_shipped_scenarios})
  get_filename_component(folder ${scenario} DIRECTORY)
  install(FILES ${CORVANE_PACKAGE_TEXTS}/${scenario} DESTINATION ${folder})
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Corvane)
set(CPACK_PACKAGE_VENDOR "the Corvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The zip's name carries the build, known only when it is built (cmake/package-name.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-name.cmake)
set(CPACK_CORVANE_IDENTITY_FILE ${CORVANE_GENERATED_DIR}/build-identity.txt)
set(CPACK_STRIP_FILES OFF)
# CPack builds in the build folder; the finished zip is copied to dist/.
set(CPACK_CORVANE_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-to-dist.cmake)
include(CPack)
