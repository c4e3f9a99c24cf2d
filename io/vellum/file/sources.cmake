set(VELLUM_FILE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ownedHandle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platformFileLayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shellErrors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/treeRemoval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/verbatimPath.cpp)
