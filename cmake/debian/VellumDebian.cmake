# The Debian package: one package, vellum, with the shared libraries and the development files.
# Besides CPack's DEB settings it adds what a Debian package must carry (the copyright file, a
# Debian changelog, the shlibs file, an ldconfig trigger) and the lintian overrides, each with
# its reason, for the tags that come of shipping the libraries and their development files in
# one download. packageConfig.cmake fills in the dependencies when CPack runs.
set(VELLUM_DEBIAN_MAINTAINER
  "vellum maintainers <maintainers@users.noreply.c-seed-6ed85bce.example>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_DEBIAN_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELLUM_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packageConfig.cmake)

set(debian_dir ${PROJECT_BINARY_DIR}/debian)

# shlibs: which package and version a program built against each library needs.
set(shlibs "")
foreach(library vellum winport)
  get_target_property(soversion ${library} SOVERSION)
  string(APPEND shlibs "lib${library} ${soversion} ${PROJECT_NAME} (>= ${PROJECT_VERSION})\n")
endforeach()
file(WRITE ${debian_dir}/shlibs "${shlibs}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_dir}/shlibs ${CMAKE_CURRENT_LIST_DIR}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# For packageConfig.cmake: dpkg-shlibdeps, the shlibs file and the libraries it reads.
set(CPACK_VELLUM_DPKG_SHLIBDEPS ${VELLUM_DPKG_SHLIBDEPS})
set(CPACK_VELLUM_DEBIAN_SHLIBS ${debian_dir}/shlibs)
set(CPACK_VELLUM_DEBIAN_LIBRARIES ${debian_dir}/libraries.txt)
file(GENERATE OUTPUT ${CPACK_VELLUM_DEBIAN_LIBRARIES}
  CONTENT "$<TARGET_FILE:vellum>\n$<TARGET_FILE:winport>\n")

# The Debian changelog of a package that is its own upstream: one entry for this version, dated
# as CHANGELOG.md dates it (today while the version is not yet there).
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading
  REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9]+-[0-9]+-[0-9]+$" LIMIT_COUNT 1)
if(release_heading MATCHES "([0-9]+-[0-9]+-[0-9]+)$")
  set(release_date ${CMAKE_MATCH_1})
else()
  string(TIMESTAMP release_date "%Y-%m-%d" UTC)
endif()
execute_process(COMMAND date -u -R -d "${release_date}"
  OUTPUT_VARIABLE VELLUM_DEBIAN_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${debian_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -f ${debian_dir}/changelog COMMAND_ERROR_IS_FATAL ANY)

# Installed only into the Debian package (component debian, which packageConfig.cmake adds).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
  RENAME copyright COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${debian_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${PROJECT_NAME}
  COMPONENT debian EXCLUDE_FROM_ALL)
