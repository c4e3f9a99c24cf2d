# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, then configure and build the host
# project at SOURCE_DIR against that prefix with the compiler CXX_COMPILER and the flags
# CXX_FLAGS and EXE_LINKER_FLAGS, and run its program EXECUTABLE in WORK_DIR/run.
include(${CMAKE_CURRENT_LIST_DIR}/../support/runSteps.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
file(MAKE_DIRECTORY ${WORK_DIR}/run)
run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/run ${WORK_DIR}/build/${EXECUTABLE})
