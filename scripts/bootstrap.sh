#!/usr/bin/env bash
# Installs the build tools and libraries that a fresh Debian machine may lack. Installs only
# what is missing, so it is quick on a machine that has everything. Arguments name further
# Debian packages to install the same way; one of another architecture (wine32:i386) gets that
# architecture added first.
#
# On a machine without dpkg it installs nothing: it checks that the tools the build needs are
# on PATH and goes on, or names what is missing and stops. The libraries (GoogleTest, Google
# Benchmark, zlib) are then found by CMake, which names any that is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev)
minimum_cmake=3.25

# The version of the cmake on PATH, "major.minor.patch".
cmake_version() {
  local text
  text=$(cmake --version 2>/dev/null) || return 1
  text=${text#cmake version }
  echo "${text%%[!0-9.]*}"
}

# Succeeds when version $1 is at least $minimum_cmake.
is_recent() {
  local major=${1%%.*} rest=${1#*.}
  local minor=${rest%%.*}
  local want_major=${minimum_cmake%%.*} want_minor=${minimum_cmake#*.}
  ((major > want_major || (major == want_major && minor >= want_minor)))
}

check_tools() {
  local missing=()
  local version
  if ! command -v cmake >/dev/null; then
    missing+=("cmake (${minimum_cmake} or later)")
  elif ! version=$(cmake_version) || ! is_recent "$version"; then
    missing+=("cmake ${minimum_cmake} or later (found: ${version:-an unreadable version})")
  fi
  command -v ninja >/dev/null || missing+=(ninja)
  command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null ||
    missing+=("a C++17 compiler (g++ or clang++)")
  if ((${#missing[@]})); then
    printf 'bootstrap: missing: %s\n' "${missing[@]}" >&2
    echo "bootstrap: install them with this system's package manager, then run this again" >&2
    exit 1
  fi
  for extra in "$@"; do
    command -v "$extra" >/dev/null ||
      echo "bootstrap: cannot check '$extra' without dpkg; install its equivalent if the build asks for it"
  done
  echo "bootstrap: no dpkg here, so nothing is installed; the build tools are present"
}

install_missing() {
  local missing=()
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "bootstrap: installing ${missing[*]}"
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    local p arch
    for p in "${missing[@]}"; do
      arch=${p#*:}
      if [ "$arch" != "$p" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        "${sudo_cmd[@]}" dpkg --add-architecture "$arch"
      fi
    done
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
  fi
}

if command -v dpkg-query >/dev/null; then
  install_missing "$@"
else
  check_tools "$@"
fi
