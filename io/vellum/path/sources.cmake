set(VELLUM_PATH_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/filePath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filePathComponents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filePathNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/letterCase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nameRules.cpp)
