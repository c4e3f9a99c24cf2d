# Installs the libraries with their public headers (the generated version header among them),
# an exported CMake package and a pkg-config file, so that a host can use
# find_package(vellum CONFIG REQUIRED) and link vellum::vellum, or `pkg-config vellum`.
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/io/vcore/include/ ${PROJECT_SOURCE_DIR}/io/winport/include/
                  ${PROJECT_SOURCE_DIR}/io/vellum/include/ ${VELLUM_GENERATED_INCLUDE_DIR}/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
# The license is a component of its own: the Debian package carries it as its copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/io/winport/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME winport.md)

install(TARGETS vcore winport_headers winport vellum
        EXPORT vellumTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# With mingw-w64, vellum.dll imports the compiler's C++ runtime DLLs, which a Windows machine
# lacks; they are installed beside it, so that every DLL it imports is a system DLL or one in
# bin/. A host shares that runtime with the DLL, whose classes carry standard-library types.
if(MINGW)
  include(${PROJECT_SOURCE_DIR}/cmake/VellumMingwRuntime.cmake)
  install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND [[${CMAKE_OBJDUMP}]])
    file(GET_RUNTIME_DEPENDENCIES
      LIBRARIES [[$<TARGET_FILE:vellum>]]
      DIRECTORIES ${VELLUM_MINGW_RUNTIME_DIRS}
      # The compiler's runtime DLLs are named lib*.dll; system DLLs stay where they are.
      PRE_INCLUDE_REGEXES [[^lib.*\\.dll$]]
      PRE_EXCLUDE_REGEXES [[.*]]
      RESOLVED_DEPENDENCIES_VAR vellum_runtime
      UNRESOLVED_DEPENDENCIES_VAR vellum_unresolved)
    if(vellum_unresolved)
      message(FATAL_ERROR \"vellum.dll imports DLLs that were not found: \${vellum_unresolved}\")
    endif()
    file(INSTALL \${vellum_runtime}
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    # --strip (and CPack) strip the runtime DLLs as they strip vellum.dll: as the compiler
    # ships them they carry their debugging information (libstdc++-6.dll is 21 MB).
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(dll \${vellum_runtime})
        get_filename_component(name \${dll} NAME)
        execute_process(COMMAND [[${CMAKE_STRIP}]]
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${name}\"
          RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
          message(FATAL_ERROR \"stripping \${name} failed (\${result})\")
        endif()
      endforeach()
    endif()")
endif()

set(VELLUM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vellum)
install(EXPORT vellumTargets NAMESPACE vellum:: DESTINATION ${VELLUM_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vellumConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/vellumConfig.cmake
  INSTALL_DESTINATION ${VELLUM_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vellumConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vellumConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vellumConfigVersion.cmake
        DESTINATION ${VELLUM_CMAKE_DIR})

# The .pc file finds its prefix from where it lies, so an install under any --prefix works.
set(VELLUM_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VELLUM_PC_PREFIX_FROM_PCDIR /prefix/${VELLUM_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" VELLUM_PC_PREFIX_FROM_PCDIR ${VELLUM_PC_PREFIX_FROM_PCDIR})
if(WIN32)
  set(VELLUM_PC_LIBS "-lvellum -lshell32 -lole32")
else()
  set(VELLUM_PC_LIBS "-lvellum -lwinport")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vellum.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vellum.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vellum.pc DESTINATION ${VELLUM_PC_DIR})
