# Generates <htmlwriter/version.h> from the project version into the build tree, where the
# library's targets find it; VellumInstall.cmake installs it with the other public headers.
set(VELLUM_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
  ${VELLUM_GENERATED_INCLUDE_DIR}/htmlwriter/version.h @ONLY)

# VELLUM_COPYRIGHT: the copyright line of the license ("Copyright (c) YEAR HOLDER").
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELLUM_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT VELLUM_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line starting with \"Copyright \"")
endif()

# vellum_add_version_resource(TARGET DESCRIPTION): on Windows, gives the DLL or program TARGET
# a VERSIONINFO resource: the project's name and version, the license's copyright line, the
# file's own name and DESCRIPTION. Does nothing for other systems.
function(vellum_add_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VELLUM_RC_FILE_TYPE VFT_APP)
  else()
    set(VELLUM_RC_FILE_TYPE VFT_DLL)
  endif()
  # A resource string escapes a quotation mark by doubling it.
  string(REPLACE "\"" "\"\"" VELLUM_RC_DESCRIPTION "${description}")
  string(REPLACE "\"" "\"\"" VELLUM_RC_COPYRIGHT "${VELLUM_COPYRIGHT}")
  set(VELLUM_RC_INTERNAL_NAME ${target})
  # The file's name is known once the generator has named the target.
  set(VELLUM_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  file(READ ${PROJECT_SOURCE_DIR}/cmake/version.rc.in template)
  string(CONFIGURE "${template}" content @ONLY)
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  file(GENERATE OUTPUT ${resource} CONTENT "${content}")
  target_sources(${target} PRIVATE ${resource})
endfunction()
