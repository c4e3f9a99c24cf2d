# cmake -P script: README holds SOURCE whole, as the one fenced ```cpp block that starts with
# SOURCE's first line, byte for byte.
cmake_minimum_required(VERSION 3.20)
file(READ ${README} readme)
file(READ ${SOURCE} source)
string(FIND "${source}" "\n" first_line_end)
string(SUBSTRING "${source}" 0 ${first_line_end} first_line)

set(opening "```cpp\n${first_line}\n")
string(FIND "${readme}" "${opening}" start)
if(start LESS 0)
  message(FATAL_ERROR "README.md has no ```cpp block that starts with \"${first_line}\"")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${readme}" ${start} -1 block)
string(FIND "${block}" "\n```\n" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${block}" 0 ${end} block)
if(NOT block STREQUAL source)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/quickstart-in-readme.cpp "${block}")
  message(FATAL_ERROR "the quickstart in README.md differs from ${SOURCE}; see\n"
    "  diff ${SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/quickstart-in-readme.cpp")
endif()
