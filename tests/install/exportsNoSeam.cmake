# cmake -P script: fails when one of the shared LIBRARIES exports a symbol of the test seam: the
# schedules and counters (winport::testing, winport::seam) and the POSIX system-call counter and
# refusals.
# With NM (ELF libraries) it also fails when a library holds such a symbol at all, where its full
# symbol table is there to read (an unstripped build); with OBJDUMP (PE DLLs) it reads the
# export table.
cmake_minimum_required(VERSION 3.20)
set(seam_pattern "winport::testing::|winport::seam::|sys::callCount|sys::resetCount|resetCounters\
|sys::countCall|sys::refused|sys::clearRefusals|sys::failureValue")
# The same names as the Itanium ABI mangles them, as a DLL's export table lists them.
set(mangled_seam_pattern "7winport7testing|7winport4seam|3sys9callCount|3sys10resetCount\
|13resetCounters|3sys9countCall|3sys7refused|3sys13clearRefusals|3sys12failureValue")

# Fails when `symbols` match `pattern`, quoting the first match.
function(refuse library what symbols pattern)
  if(symbols MATCHES "${pattern}")
    string(FIND "${symbols}" "${CMAKE_MATCH_0}" at)
    string(SUBSTRING "${symbols}" ${at} 200 seam)
    message(FATAL_ERROR "${library} ${what} the test seam: ${seam}...")
  endif()
endfunction()

# Sets `listed` to whether nm could list the symbols, and refuses any of the seam.
function(check_symbols library what)
  execute_process(COMMAND ${NM} -C --defined-only ${ARGN} ${library}
                  OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR symbols STREQUAL "")
    set(listed FALSE PARENT_SCOPE)
    return()
  endif()
  refuse(${library} ${what} "${symbols}" "${seam_pattern}")
  set(listed TRUE PARENT_SCOPE)
endfunction()

function(check_dll_exports library)
  execute_process(COMMAND ${OBJDUMP} -p ${library} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  string(FIND "${headers}" "[Ordinal/Name Pointer] Table" at)
  if(NOT result EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "cannot read the export table of ${library}")
  endif()
  string(SUBSTRING "${headers}" ${at} -1 exports)
  refuse(${library} "exports" "${exports}" "${mangled_seam_pattern}")
endfunction()

foreach(library IN LISTS LIBRARIES)
  if(OBJDUMP)
    check_dll_exports(${library})
  else()
    check_symbols(${library} "exports" -D)
    if(NOT listed)
      message(FATAL_ERROR "cannot list the exports of ${library}")
    endif()
    check_symbols(${library} "holds")
  endif()
endforeach()
