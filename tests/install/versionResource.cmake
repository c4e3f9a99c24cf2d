# cmake -P script: reads the version resource of each Windows DLL or program in FILES with
# READER (the versionInfo program, run through EMULATOR when given) and checks it against the
# project: the fixed FILEVERSION and PRODUCTVERSION are VERSION.0, FileVersion and
# ProductVersion are VERSION, ProductName is PRODUCT, LegalCopyright is the copyright line of
# LICENSE, OriginalFilename is the file's own name, the file type is a DLL's or a program's as
# its name says, and there is a FileDescription.
cmake_minimum_required(VERSION 3.20)

file(STRINGS ${LICENSE} copyright REGEX "^Copyright " LIMIT_COUNT 1)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  set(argument ${file})
  if(EMULATOR)
    # Under Wine the build machine's files are on drive Z:.
    string(REPLACE "/" "\\" argument "Z:${file}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${READER} ${argument}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}: no version resource read (${result}): ${err}")
  endif()
  string(REPLACE "\r" "" out "${out}")
  string(REGEX REPLACE "\n$" "" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")

  if(name MATCHES "\\.[Dd][Ll][Ll]$")
    set(type 2)
  else()
    set(type 1)
  endif()
  set(expected
    "FILEVERSION=${VERSION}.0"
    "PRODUCTVERSION=${VERSION}.0"
    "FILETYPE=${type}"
    "FileVersion=${VERSION}"
    "ProductVersion=${VERSION}"
    "ProductName=${PRODUCT}"
    "LegalCopyright=${copyright}"
    "OriginalFilename=${name}")
  foreach(line IN LISTS expected)
    if(NOT line IN_LIST lines)
      message(FATAL_ERROR "${name}: the version resource lacks ${line}; it holds:\n${out}")
    endif()
  endforeach()
  if(NOT out MATCHES "(^|\n)FileDescription=[^\n]")
    message(FATAL_ERROR "${name}: the version resource has no FileDescription; it holds:\n${out}")
  endif()
  message(STATUS "${name}: ${out}")
endforeach()
