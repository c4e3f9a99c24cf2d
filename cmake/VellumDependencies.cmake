# Finds the third-party packages the optional targets need and names the Debian package to
# install when one is missing.

function(vellum_require_package name debian_package)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR
      "${name} was not found. On Debian or Ubuntu install it with:\n"
      "  apt-get install ${debian_package}")
  endif()
endfunction()

# A cross build cannot use the build machine's GoogleTest libraries: it builds its own, for the
# target, from Debian's googletest source package.
set(VELLUM_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest sources built for the target when cross-compiling")

function(vellum_build_googletest)
  if(NOT EXISTS ${VELLUM_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR
      "GoogleTest sources were not found in ${VELLUM_GOOGLETEST_SOURCE_DIR}. On Debian or "
      "Ubuntu install them with:\n  apt-get install googletest")
  endif()
  # GoogleTest declares these as options under old policies; with CMP0077 NEW its option()
  # takes the values set here, silently (OLD would clear them, with a developer warning).
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  set(BUILD_SHARED_LIBS OFF)
  set(BUILD_GMOCK ON)
  set(INSTALL_GTEST OFF)
  set(gtest_force_shared_crt ON)
  add_subdirectory(${VELLUM_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL SYSTEM)
endfunction()

if(VELLUM_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    vellum_build_googletest()
  else()
    vellum_require_package(GTest "libgtest-dev libgmock-dev")
  endif()
endif()
if(VELLUM_BUILD_BENCHMARKS)
  vellum_require_package(benchmark libbenchmark-dev)
endif()
if(VELLUM_BUILD_EXAMPLES)
  # webpage-save compresses its picture with zlib.
  if(MINGW)
    vellum_require_package(ZLIB libz-mingw-w64-dev)
  else()
    vellum_require_package(ZLIB zlib1g-dev)
  endif()
endif()
