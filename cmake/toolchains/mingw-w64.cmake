# The part the mingw-w64 toolchain files share. The including file sets VELLUM_MINGW_TRIPLE
# (the compiler prefix, e.g. i686-w64-mingw32) and CMAKE_SYSTEM_PROCESSOR first. Uses Debian's
# "posix" thread-model compilers from g++-mingw-w64-i686-posix / g++-mingw-w64-x86-64-posix.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${VELLUM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLUM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLUM_MINGW_TRIPLE}-windres)

# Headers, libraries and packages come from the mingw sysroot (and from any prefix a caller
# adds, such as an install of vellum for a cross-built host); programs run on the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VELLUM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
