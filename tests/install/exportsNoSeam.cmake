# cmake -P script: fails when one of the shared LIBRARIES exports a symbol of the test seam, or
# holds one at all where its full symbol table is there to read (an unstripped build): the
# schedules and counters (winport::testing, winport::seam) and the POSIX system-call counter.
cmake_minimum_required(VERSION 3.20)
set(seam_pattern "winport::testing::|winport::seam::|sys::callCount|sys::resetCount|resetCounters")

function(check_symbols library what)
  execute_process(COMMAND ${NM} -C --defined-only ${ARGN} ${library}
                  OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    set(listed FALSE PARENT_SCOPE)
    return()
  endif()
  if(symbols MATCHES "${seam_pattern}")
    string(FIND "${symbols}" "${CMAKE_MATCH_0}" at)
    string(SUBSTRING "${symbols}" ${at} 200 seam)
    message(FATAL_ERROR "${library} ${what} the test seam: ${seam}...")
  endif()
  string(LENGTH "${symbols}" length)
  set(listed ${length} PARENT_SCOPE)
endfunction()

foreach(library IN LISTS LIBRARIES)
  check_symbols(${library} "exports" -D)
  if(NOT listed)
    message(FATAL_ERROR "cannot list the exports of ${library}")
  endif()
  check_symbols(${library} "holds")
endforeach()
