# When cross-compiling for Windows, runs the build's programs (tests, the sample host) under
# Wine through a wrapper script in the build tree, unless the caller names an emulator.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING) OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VELLUM_WINEARCH win32)
  find_program(VELLUM_WINE NAMES wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
else()
  set(VELLUM_WINEARCH win64)
  find_program(VELLUM_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
endif()
find_program(VELLUM_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT VELLUM_WINE OR NOT VELLUM_WINESERVER)
  message(WARNING "Wine was not found: the Windows programs of this build cannot be run here. "
    "On Debian install wine64 (and, for 32-bit, wine32:i386 after dpkg --add-architecture i386).")
  return()
endif()

# The compiler's runtime DLLs, found through their folders as Windows paths on Wine's Z: drive.
include(${CMAKE_CURRENT_LIST_DIR}/VellumMingwRuntime.cmake)
set(VELLUM_WINEPATH "")
foreach(dir ${VELLUM_MINGW_RUNTIME_DIRS})
  string(REPLACE "/" "\\" windows_dir "Z:${dir}")
  string(APPEND VELLUM_WINEPATH "${windows_dir};")
endforeach()

set(VELLUM_WINEPREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
set(VELLUM_WINE_DRIVE_T ${CMAKE_BINARY_DIR}/wine/drive-t)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run
  @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
