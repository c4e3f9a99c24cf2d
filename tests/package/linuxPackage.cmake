# cmake -P script: checks the Linux package PACKAGE (vellum_VERSION_ARCH.deb, unpacked with
# dpkg-deb -x as dpkg would install it under /, or vellum-VERSION-linux-ARCH.tar.gz) as a
# host's developer uses it: under WORK_DIR it holds the stripped shared libraries, the headers,
# the CMake package, the pkg-config file and the documents (the .deb its copyright file and
# Debian changelog in place of LICENSE); the quickstart of SOURCE_DIR, built against it with
# find_package and then with the flags of PKG_CONFIG and the compiler CXX_COMPILER, runs.
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/packageSteps.cmake)

if(PACKAGE MATCHES "\\.deb$")
  file(REMOVE_RECURSE ${WORK_DIR}/unpacked)
  file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
  run(dpkg-deb -x ${PACKAGE} ${WORK_DIR}/unpacked)
  set(prefix ${WORK_DIR}/unpacked/usr)
  set(documents copyright changelog.gz)
else()
  unpack_archive(${PACKAGE} ${WORK_DIR}/unpacked prefix)
  set(documents LICENSE)
endif()
list(TRANSFORM documents PREPEND share/doc/vellum/)
expect_files(${prefix} lib/libvellum.so lib/libvellum.so.1 lib/libwinport.so.1
  lib/cmake/vellum/vellumConfig.cmake lib/cmake/vellum/vellumTargets-release.cmake
  lib/pkgconfig/vellum.pc include/htmlwriter/htmlPack.h include/htmlwriter/version.h
  share/doc/vellum/CHANGELOG.md share/doc/vellum/winport.md ${documents})
expect_no_files(${prefix} "lib/*.a" "*testing*" "*seam*")
file(GLOB libraries ${prefix}/lib/lib*.so.*.*)
expect_stripped(objdump ${libraries})

# find_package, with the package's prefix on CMAKE_PREFIX_PATH.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/quickstart -B ${WORK_DIR}/quickstart -G Ninja
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/quickstart)
file(REMOVE_RECURSE ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${WORK_DIR}/run)
run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/run ${WORK_DIR}/quickstart/quickstart)

# pkg-config, with the run-time path to the libraries that the README names for a prefix
# outside the loader's folders.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
function(pkg_config out)
  execute_process(COMMAND ${PKG_CONFIG} ${ARGN} vellum OUTPUT_VARIABLE answer
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): pkg-config ${ARGN} vellum")
  endif()
  separate_arguments(answer UNIX_COMMAND "${answer}")
  set(${out} ${answer} PARENT_SCOPE)
endfunction()
pkg_config(cflags --cflags)
pkg_config(libs --libs)
pkg_config(libdir --variable=libdir)
run(${CXX_COMPILER} -std=c++17 ${cflags} ${SOURCE_DIR}/examples/quickstart/quickstart.cpp
  -o ${WORK_DIR}/quickstart-pkg-config ${libs} -Wl,-rpath,${libdir})
file(REMOVE_RECURSE ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${WORK_DIR}/run)
run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/run ${WORK_DIR}/quickstart-pkg-config)
message(STATUS "${PACKAGE}: the quickstart builds against it with find_package and pkg-config")
