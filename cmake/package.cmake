# The release of the 32-bit Windows build, as `cmake --install` puts it in a folder and as the
# package target zips it (dist/Corvane-<version>-win32.zip): the module, a sample settings file,
# the 32-bit corvane-sim.exe with the example scenarios, the user documentation, the licence and
# the changelog. Files go in as built (nothing is stripped on the way), so the package's
# Corvane.dll is byte for byte build/win32/Corvane.dll; tools/check-release.py checks it.

install(TARGETS Corvane LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(TARGETS corvane-sim RUNTIME DESTINATION .)
install(FILES package/Corvane.ini LICENSE CHANGELOG.md DESTINATION .)
install(FILES docs/user-guide.md docs/driver-keys.md docs/beacons.md docs/cookbook.md docs/cab-wiring.md
              docs/cab-wiring.svg docs/corvane-sim.md docs/demo-chart.png
              docs/report-distance.png docs/report-time.png docs/report-sweep.png
        DESTINATION docs)
install(DIRECTORY scenarios/ DESTINATION scenarios FILES_MATCHING PATTERN "*.scn")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Corvane)
set(CPACK_PACKAGE_VENDOR "the Corvane developers")
set(CPACK_PACKAGE_FILE_NAME Corvane-${PROJECT_VERSION}-win32)
set(CPACK_STRIP_FILES OFF)
# CPack builds in the build folder; the finished zip is copied to dist/.
set(CPACK_CORVANE_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-to-dist.cmake)
include(CPack)
