# The steps that the package checks share (include()d by windowsArchive.cmake and
# linuxPackage.cmake), besides run() of tests/support/runSteps.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/../support/runSteps.cmake)

# unpack_archive(ARCHIVE FOLDER OUT): unpacks the .zip or .tar.gz ARCHIVE into the new, empty
# FOLDER and sets OUT to the one folder the archive holds, which must be named as the archive.
function(unpack_archive archive folder out)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  run(${CMAKE_COMMAND} -E chdir ${folder} ${CMAKE_COMMAND} -E tar xf ${archive})
  file(GLOB top RELATIVE ${folder} ${folder}/*)
  get_filename_component(name ${archive} NAME)
  string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" name ${name})
  if(NOT top STREQUAL name)
    message(FATAL_ERROR "${archive} holds ${top}, not the one folder ${name}")
  endif()
  set(${out} ${folder}/${name} PARENT_SCOPE)
endfunction()

# expect_files(PREFIX FILE...): each FILE, relative to PREFIX, is there.
function(expect_files prefix)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "the package lacks ${file}")
    endif()
  endforeach()
endfunction()

# expect_no_files(PREFIX GLOB...): no file under PREFIX matches any GLOB.
function(expect_no_files prefix)
  foreach(pattern IN LISTS ARGN)
    file(GLOB_RECURSE found RELATIVE ${prefix} ${prefix}/${pattern})
    if(found)
      message(FATAL_ERROR "the package holds ${found}")
    endif()
  endforeach()
endfunction()

# expect_stripped(OBJDUMP FILE...): each FILE has neither a symbol table nor debugging sections.
function(expect_stripped objdump)
  foreach(file IN LISTS ARGN)
    execute_process(COMMAND ${objdump} -h -t ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${objdump} -h -t ${file} failed (${result})")
    endif()
    if(NOT dump MATCHES "SYMBOL TABLE:\nno symbols" OR dump MATCHES "\\.debug_")
      message(FATAL_ERROR "${file} is not stripped")
    endif()
  endforeach()
endfunction()
