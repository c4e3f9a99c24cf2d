# cmake -P script: run the sample host PROGRAM (through EMULATOR when given) for a new save of
# PAGE, the main file's path as the host takes it, and then for a save over it. Both runs must
# succeed and say so, and leave the main file and its folder with the picture in WORK_DIR.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(save expected)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${PAGE}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "webpage-save ${PAGE}:\n${out}${err}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "webpage-save failed (${result})")
  endif()
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "webpage-save did not say \"${expected}\"")
  endif()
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
