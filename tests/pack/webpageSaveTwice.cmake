# cmake -P script: run the sample host PROGRAM (through EMULATOR when given) for a new save of
# PAGE, the main file's path as the host takes it, then for a save over it, then to recover the
# page, which finds nothing to set right. Each run must succeed and say so; the saves leave the
# main file and its folder with the picture in WORK_DIR, and nothing else.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs the host with ARGN after PAGE; it must exit 0 and say `expected`.
function(run expected)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${PAGE} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "webpage-save ${PAGE} ${ARGN}:\n${out}${err}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "webpage-save failed (${result})")
  endif()
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "webpage-save did not say \"${expected}\"")
  endif()
endfunction()

function(save expected)
  run("${expected}")
  foreach(file report.htm report.files/filelist.xml report.files/image001.png)
    if(NOT EXISTS ${WORK_DIR}/${file})
      message(FATAL_ERROR "webpage-save left no ${file}")
    endif()
  endforeach()
endfunction()

save("as a new page")
save("over the earlier page")
file(GLOB left RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
if(NOT left STREQUAL "report.files;report.htm")
  message(FATAL_ERROR "a save over the page left ${left}")
endif()
run("nothing to set right" --recover)
