# Generates <htmlwriter/version.h> from the project version into the build tree, where the
# library's targets find it; VellumInstall.cmake installs it with the other public headers.
set(VELLUM_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
  ${VELLUM_GENERATED_INCLUDE_DIR}/htmlwriter/version.h @ONLY)
