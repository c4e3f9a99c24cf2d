# VELLUM_MINGW_RUNTIME_DIRS: the folders holding the DLLs of the mingw-w64 compiler's runtime
# (libstdc++, libgcc_s, libwinpthread), which programs and DLLs built by it import. Empty for
# any other compiler.
set(VELLUM_MINGW_RUNTIME_DIRS "")
if(MINGW)
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}")
      get_filename_component(dir "${path}" DIRECTORY)
      get_filename_component(dir "${dir}" REALPATH)
      list(APPEND VELLUM_MINGW_RUNTIME_DIRS "${dir}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES VELLUM_MINGW_RUNTIME_DIRS)
endif()
