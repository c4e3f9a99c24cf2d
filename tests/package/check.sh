#!/usr/bin/env bash
# Checks the four packages that scripts/package.sh leaves in build/packages/ as their users take
# them: the Debian package with lintian (no error or warning that the package does not justify
# in its overrides), then each package unpacked into an empty folder with a host built against
# it (linuxPackage.cmake, windowsArchive.cmake; the Windows hosts run under Wine through the
# release trees' wine-run). Work folders go to build/package-checks/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
packages=$root/build/packages
work=$root/build/package-checks
version=$(sed -n 's/^project(vellum VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

for package in "vellum_${version}_amd64.deb" "vellum-${version}-linux-x86_64.tar.gz" \
  "vellum-${version}-win32.zip" "vellum-${version}-win64.zip"; do
  if [ ! -f "$packages/$package" ]; then
    echo "check.sh: $packages/$package is missing (scripts/package.sh makes it)" >&2
    exit 1
  fi
done

lintian --fail-on error,warning "$packages/vellum_${version}_amd64.deb"
echo "check.sh: lintian passed vellum_${version}_amd64.deb"

for package in "vellum_${version}_amd64.deb" "vellum-${version}-linux-x86_64.tar.gz"; do
  cmake -DPACKAGE="$packages/$package" -DWORK_DIR="$work/$package" -DSOURCE_DIR="$root" \
    -DPKG_CONFIG=pkg-config -DCXX_COMPILER=c++ -P tests/package/linuxPackage.cmake
done

# windows ARCHIVE TRIPLE FORMAT BUILD_DIR
windows() {
  cmake -DARCHIVE="$packages/$1" -DWORK_DIR="$work/$1" -DSOURCE_DIR="$root" \
    -DTOOLCHAIN_FILE="$root/cmake/toolchains/$2.cmake" -DOBJDUMP="$2-objdump" -DFORMAT="$3" \
    -DEMULATOR="$root/$4/wine-run" -DVERSION="$version" -P tests/package/windowsArchive.cmake
}
windows "vellum-${version}-win32.zip" i686-w64-mingw32 pei-i386 build/windows-x86-release
windows "vellum-${version}-win64.zip" x86_64-w64-mingw32 pei-x86-64 build/windows-x64-release
echo "check.sh: the four packages passed"
