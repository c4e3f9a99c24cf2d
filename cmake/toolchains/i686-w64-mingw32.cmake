# Cross-compiles for 32-bit Windows (the primary target) with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELLUM_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
