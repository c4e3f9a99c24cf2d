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

if(VELLUM_BUILD_TESTS)
  vellum_require_package(GTest "libgtest-dev libgmock-dev")
endif()
if(VELLUM_BUILD_BENCHMARKS)
  vellum_require_package(benchmark libbenchmark-dev)
endif()
