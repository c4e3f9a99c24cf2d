# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, then compile SOURCE with CXX_COMPILER,
# CXX_FLAGS and the flags that PKG_CONFIG gives for vellum from that prefix, and run it.
include(${CMAKE_CURRENT_LIST_DIR}/../support/runSteps.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
file(GLOB_RECURSE pc_files ${WORK_DIR}/prefix/vellum.pc)
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 1)
  message(FATAL_ERROR "the install holds ${pc_count} vellum.pc files")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})

function(pkg_config out)
  execute_process(COMMAND ${PKG_CONFIG} ${ARGN} vellum
    OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): pkg-config ${ARGN} vellum")
  endif()
  set(${out} ${answer} PARENT_SCOPE)
endfunction()
pkg_config(version --modversion)
pkg_config(cflags --cflags)
pkg_config(libs --libs)
pkg_config(libdir --variable=libdir)
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")

run(${CXX_COMPILER} -std=c++17 ${flags} ${cflags} "-DEXPECTED_VERSION=\"${version}\""
    ${SOURCE} -o ${WORK_DIR}/consumer ${libs} -Wl,-rpath,${libdir})
run(${WORK_DIR}/consumer)
