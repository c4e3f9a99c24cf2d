# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, check that nothing of the test seam
# nor a static form of the library was installed, nor a macro of the library's own set for
# hosts, then configure and build the host project at SOURCE_DIR against that prefix
# with the compiler CXX_COMPILER and the flags CXX_FLAGS and EXE_LINKER_FLAGS, and run its
# program EXECUTABLE in WORK_DIR/run. The install must hold the license, the changelog and
# winport's notes in DOC_DIR. With TOOLCHAIN_FILE the host is cross-built: it finds the install
# through the find root, and runs from the install's bin/ through EMULATOR with no other folder
# to find DLLs in, so the install must hold every DLL it needs.
include(${CMAKE_CURRENT_LIST_DIR}/../support/runSteps.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

set(prefix ${WORK_DIR}/prefix)
set(cross_options "")
if(TOOLCHAIN_FILE)
  set(cross_options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_FIND_ROOT_PATH=${prefix})
endif()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(document LICENSE CHANGELOG.md winport.md)
  if(NOT EXISTS ${prefix}/${DOC_DIR}/${document})
    message(FATAL_ERROR "the install lacks ${DOC_DIR}/${document}")
  endif()
endforeach()
file(GLOB_RECURSE seam_files RELATIVE ${prefix} ${prefix}/*testing* ${prefix}/*seam*)
if(seam_files)
  message(FATAL_ERROR "the install holds the test seam: ${seam_files}")
endif()
# The library ships as a shared library only, and a host defines no macro for it: VELLUM_STATIC
# belongs to the project's tests (<htmlwriter/export.h>).
file(GLOB static_vellum RELATIVE ${prefix} ${prefix}/lib/libvellum.a ${prefix}/lib/vellum.lib
  ${prefix}/lib/*vellum_internal*)
if(static_vellum)
  message(FATAL_ERROR "the install holds a static vellum library: ${static_vellum}")
endif()
file(GLOB_RECURSE host_settings ${prefix}/lib/cmake/*.cmake ${prefix}/lib/pkgconfig/*.pc)
foreach(settings IN LISTS host_settings)
  file(STRINGS ${settings} defines REGEX "VELLUM_STATIC|VELLUM_BUILDING")
  if(defines)
    message(FATAL_ERROR "${settings} has a host define a macro of the library's own: ${defines}")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    ${cross_options})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
file(MAKE_DIRECTORY ${WORK_DIR}/run)
if(TOOLCHAIN_FILE)
  file(COPY ${WORK_DIR}/build/${EXECUTABLE}.exe DESTINATION ${prefix}/bin)
  run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/run
      ${CMAKE_COMMAND} -E env WINEPATH= ${EMULATOR} ${prefix}/bin/${EXECUTABLE}.exe)
else()
  run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/run ${WORK_DIR}/build/${EXECUTABLE})
endif()
