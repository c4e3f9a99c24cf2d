# The packages a host downloads, made by CPack from the stripped install (the package workflows
# of CMakePresets.json, scripts/package.sh for all of them, or `cpack` in a configured tree):
# on Windows vellum-VERSION-win32.zip or -win64.zip, on Linux vellum-VERSION-linux-ARCH.tar.gz
# and the Debian package vellum_VERSION_ARCH.deb, each with a .sha256 file beside it.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" CPACK_PACKAGE_VENDOR "${VELLUM_COPYRIGHT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "C++ library that saves documents as Web pages with a companion folder")
# Its lines are kept short: the Debian package shows them as they are.
set(CPACK_PACKAGE_DESCRIPTION [[
vellum is the library that a host application's HTML writer uses to save
a document as a Web page: a main HTML file and a companion folder of
supporting files, with a safe replace of the old folder when a document is
saved over. It also offers a Windows path value class, a file, directory
and COM stream layer, and the registry of the Office-HTML XML names.

On Linux it runs over winport, its own stand-in for the Win32 calls it
makes. This package holds the shared libraries libvellum and libwinport,
the headers, the CMake package and the pkg-config file.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # CPack tells the two apart only for MSVC.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  set(CPACK_GENERATOR TGZ)
  # The Debian package needs Debian's tools (dpkg-dev); elsewhere the tarball is the package.
  find_program(VELLUM_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(VELLUM_DPKG_SHLIBDEPS)
    list(APPEND CPACK_GENERATOR DEB)
    include(${CMAKE_CURRENT_LIST_DIR}/debian/VellumDebian.cmake)
  else()
    message(STATUS "dpkg-shlibdeps was not found, so cpack makes no Debian package here. On "
      "Debian or Ubuntu install it with: apt-get install dpkg-dev")
  endif()
endif()

include(CPack)
