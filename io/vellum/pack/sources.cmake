set(VELLUM_PACK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/companionFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deviceName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/htmlPart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/htmlPack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/overrideSave.cpp)
