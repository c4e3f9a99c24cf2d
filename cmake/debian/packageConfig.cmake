# CPack's project configuration file, read for each generator before it installs the project.
# For the DEB generator: the package is the default component and the Debian one (the archives
# hold the default component and the license), and its Depends field is what dpkg-shlibdeps
# finds the libraries need. CPack's own dpkg-shlibdeps run is not used, since with it CPack
# writes maintainer scripts that call ldconfig, where the package carries a trigger instead.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)

  set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/debian)
  file(TOUCH ${work}/debian/control)
  # The package's own libraries need the package, which is no dependency.
  file(COPY_FILE ${CPACK_VELLUM_DEBIAN_SHLIBS} ${work}/debian/shlibs.local)
  file(STRINGS ${CPACK_VELLUM_DEBIAN_LIBRARIES} libraries)
  execute_process(
    COMMAND ${CPACK_VELLUM_DPKG_SHLIBDEPS} -O -x${CPACK_DEBIAN_PACKAGE_NAME} ${libraries}
    WORKING_DIRECTORY ${work}
    OUTPUT_VARIABLE substvars ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies (${result}):\n${errors}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
