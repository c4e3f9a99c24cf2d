#!/usr/bin/env bash
# Builds the four packages a host downloads, each from a Release build with its files stripped,
# and gathers them with their .sha256 files in build/packages/: vellum-VERSION-win32.zip and
# vellum-VERSION-win64.zip (mingw-w64), vellum-VERSION-linux-ARCH.tar.gz and
# vellum_VERSION_ARCH.deb. Needs the Windows cross compilers and, for the .deb, dpkg-shlibdeps
# (dpkg-dev); scripts/bootstrap.sh with the packages named in the README installs them.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/packages
rm -rf "$out"
mkdir -p "$out"
# package WORKFLOW BUILD_DIR: runs the workflow, then moves the packages it made to $out.
package() {
  cmake --workflow --preset "$1"
  find "$2" -maxdepth 1 -type f \( -name '*.zip*' -o -name '*.tar.gz*' -o -name '*.deb*' \) \
    -exec mv -t "$out" {} +
}
package package-linux build/release
package package-windows-x86 build/windows-x86-release
package package-windows-x64 build/windows-x64-release
echo "package.sh: the packages are in $out:"
ls -l "$out"
