set(WINPORT_POSIX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/attributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/closeHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/com.cpp
  ${CMAKE_CURRENT_LIST_DIR}/createFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deleteFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/directories.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drives.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errnoMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fileInformation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fileIo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filePointer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fileSize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lastError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moveFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pathErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posixCalls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sharing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shellDelete.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storedAttributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/winPath.cpp)

# Built into the test variant only, with WINPORT_TESTING defined.
set(WINPORT_POSIX_TESTING_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/testingHooks.cpp)
