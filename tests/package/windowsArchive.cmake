# cmake -P script: checks the Windows archive ARCHIVE (vellum-VERSION-win32.zip or -win64.zip)
# as a host's developer uses it. Unpacked into an empty folder under WORK_DIR, it holds bin/
# with vellum.dll and the runtime DLLs it imports, lib/ with the import library and the release
# CMake package, include/ and share/doc/vellum/ with the license, the changelog and winport's
# notes; its DLLs are stripped; vellum.dll is of the object format FORMAT, imports only system
# DLLs and DLLs of bin/ (tests/install/dllImports.cmake, with OBJDUMP), and carries the version
# resource of VERSION (tests/install/versionResource.cmake). Then the quickstart of SOURCE_DIR
# is built against the archive with find_package and TOOLCHAIN_FILE, and runs through EMULATOR
# (Wine) from a folder holding only the files of the archive's bin/ and the program.
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/packageSteps.cmake)

unpack_archive(${ARCHIVE} ${WORK_DIR}/unpacked prefix)
expect_files(${prefix} bin/vellum.dll lib/libvellum.dll.a lib/cmake/vellum/vellumConfig.cmake
  lib/cmake/vellum/vellumTargets-release.cmake include/htmlwriter/htmlPack.h
  include/htmlwriter/version.h share/doc/vellum/LICENSE share/doc/vellum/CHANGELOG.md
  share/doc/vellum/winport.md)
expect_no_files(${prefix} "lib/cmake/vellum/*-debug.cmake" "lib/libvellum.a" "*vellum_internal*"
  "*testing*" "*seam*")
file(GLOB dlls ${prefix}/bin/*.dll)
expect_stripped(${OBJDUMP} ${dlls})
run(${CMAKE_COMMAND} -DBIN=${prefix}/bin -DOBJDUMP=${OBJDUMP} -DFORMAT=${FORMAT}
  -P ${SOURCE_DIR}/tests/install/dllImports.cmake)

set(generator -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/versionInfo -B ${WORK_DIR}/versionInfo
  ${generator})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/versionInfo)
run(${CMAKE_COMMAND} -DREADER=${WORK_DIR}/versionInfo/versionInfo.exe -DEMULATOR=${EMULATOR}
  -DFILES=${prefix}/bin/vellum.dll -DVERSION=${VERSION} -DPRODUCT=vellum
  -DLICENSE=${SOURCE_DIR}/LICENSE -P ${SOURCE_DIR}/tests/install/versionResource.cmake)

# As the README says: the archive's folder in the find root of the host's cross build.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/quickstart -B ${WORK_DIR}/quickstart ${generator}
  -DCMAKE_FIND_ROOT_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/quickstart)
set(app ${WORK_DIR}/app)
file(REMOVE_RECURSE ${app})
file(GLOB shipped ${prefix}/bin/*)
file(COPY ${shipped} ${WORK_DIR}/quickstart/quickstart.exe DESTINATION ${app})
# An empty WINEPATH: the program finds its DLLs beside itself or not at all.
run(${CMAKE_COMMAND} -E chdir ${app} ${CMAKE_COMMAND} -E env WINEPATH= ${EMULATOR}
  ${app}/quickstart.exe)
message(STATUS "${ARCHIVE}: a host built against it runs from its bin/")
