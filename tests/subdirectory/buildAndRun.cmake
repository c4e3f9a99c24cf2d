# cmake -P script: configure and build the host project at SOURCE_DIR, which adds the vellum
# tree VELLUM_SOURCE_DIR, in WORK_DIR with the compiler CXX_COMPILER and the flags CXX_FLAGS and
# EXE_LINKER_FLAGS, then run its program.
include(${CMAKE_CURRENT_LIST_DIR}/../support/runSteps.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
    -DVELLUM_SOURCE_DIR=${VELLUM_SOURCE_DIR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR} --target consumer)
run(${WORK_DIR}/consumer)
