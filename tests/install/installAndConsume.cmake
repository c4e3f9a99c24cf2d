# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, check that nothing of the test seam
# was installed, then configure, build and run the consumer project at SOURCE_DIR against that
# prefix with the compiler CXX_COMPILER and the flags CXX_FLAGS and EXE_LINKER_FLAGS.
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGV}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
file(GLOB_RECURSE seam_files RELATIVE ${WORK_DIR}/prefix
     ${WORK_DIR}/prefix/*testing* ${WORK_DIR}/prefix/*seam*)
if(seam_files)
  message(FATAL_ERROR "the install holds the test seam: ${seam_files}")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
