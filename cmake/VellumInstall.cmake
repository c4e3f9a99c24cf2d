# Installs the libraries with their public headers and an exported CMake package, so that a
# host can use find_package(vellum CONFIG REQUIRED) and link vellum::vellum.
include(CMakePackageConfigHelpers)

install(DIRECTORY io/vcore/include/ io/winport/include/ io/vellum/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

install(TARGETS vcore winport_headers winport vellum
        EXPORT vellumTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(VELLUM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vellum)
install(EXPORT vellumTargets NAMESPACE vellum:: DESTINATION ${VELLUM_CMAKE_DIR})

configure_package_config_file(cmake/vellumConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vellumConfig.cmake
  INSTALL_DESTINATION ${VELLUM_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vellumConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vellumConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vellumConfigVersion.cmake
        DESTINATION ${VELLUM_CMAKE_DIR})
