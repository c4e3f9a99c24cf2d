# cmake -P script: configure and build the host project at SOURCE_DIR, which adds the vellum
# tree VELLUM_SOURCE_DIR, in WORK_DIR with the compiler CXX_COMPILER and the flags CXX_FLAGS and
# EXE_LINKER_FLAGS, then run its program. With TOOLCHAIN_FILE the host is cross-built and run
# through EMULATOR.
include(${CMAKE_CURRENT_LIST_DIR}/../support/runSteps.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

set(cross_options "")
if(TOOLCHAIN_FILE)
  set(cross_options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
    -DVELLUM_SOURCE_DIR=${VELLUM_SOURCE_DIR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    ${cross_options})
run(${CMAKE_COMMAND} --build ${WORK_DIR} --target consumer)
if(TOOLCHAIN_FILE)
  # A Windows host keeps vellum.dll beside its program.
  file(GLOB_RECURSE dll ${WORK_DIR}/vellum/*/vellum.dll)
  file(COPY ${dll} DESTINATION ${WORK_DIR})
  run(${EMULATOR} ${WORK_DIR}/consumer.exe)
else()
  run(${WORK_DIR}/consumer)
endif()
