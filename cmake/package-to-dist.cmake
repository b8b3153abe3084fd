# Run by CPack after it has built the release zip: copies it to dist/.
file(MAKE_DIRECTORY ${CPACK_CORVANE_DIST_DIR})
foreach(package ${CPACK_PACKAGE_FILES})
  file(COPY ${package} DESTINATION ${CPACK_CORVANE_DIST_DIR})
  get_filename_component(name ${package} NAME)
  message(STATUS "Release package: ${CPACK_CORVANE_DIST_DIR}/${name}")
endforeach()
