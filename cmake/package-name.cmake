# Read by CPack when it packs: the release's name, Corvane-<version>-<build>-win32, with the
# build identity the build wrote (cmake/build_identity.cmake), so that two builds of one version
# never share a name.
file(STRINGS ${CPACK_CORVANE_IDENTITY_FILE} corvane_build LIMIT_COUNT 1)
set(CPACK_PACKAGE_FILE_NAME Corvane-${CPACK_PACKAGE_VERSION}-${corvane_build}-win32)
