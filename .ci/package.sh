#!/usr/bin/env bash
# The install and the Debian package: `cmake --install` into a temporary
# prefix gives the programs, the desktop entry, the icons and the man pages;
# the package lintian passes installs with apt-get, runs, and is removed.
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/packages.sh
install_missing_packages "${ZEM_BUILD_PACKAGES[@]}" "${ZEM_PACKAGE_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zem zem-cli zem_packaging_files

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix" >/dev/null
for f in bin/zem bin/zem-cli share/applications/zem.desktop share/icons/hicolor/scalable/apps/zem.svg \
         share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/zem.png \
         share/man/man1/zem.1.gz share/man/man1/zem-cli.1.gz; do
  [ -f "$prefix/$f" ] || { echo "cmake --install left out $f" >&2; exit 1; }
done
desktop-file-validate "$prefix/share/applications/zem.desktop"
for page in zem zem-cli; do
  man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null | { ! grep .; } ||
    { echo "man page $page.1 has warnings" >&2; exit 1; }
done

rm -f build/zem_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/zem_*.deb)
lintian --fail-on error "$deb"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "./$deb" >/dev/null
version=$(zem --version)
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y zem >/dev/null
[ "$version" = "$(build/src/shell/qt/zem --version)" ] || { echo "the package's zem says '$version'" >&2; exit 1; }
echo "package: $deb installs and runs ($version)"
