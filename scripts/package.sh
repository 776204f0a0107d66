#!/usr/bin/env bash
# Makes the Debian packages from the release build: zarqenta (the reader's viewer, its
# thumbnailer and desktop files) and zarqenta-publisher (zarqenta-brand and the publisher's
# window), then prints each one's name and fields. Install with: sudo apt install ./FILE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build package

cmake --preset release
cmake --build --preset release
rm -f build/release/zarqenta*_*.deb
(cd build/release && cpack -G DEB)
for deb in build/release/zarqenta*_*.deb; do
  dpkg-deb --field "$deb" Package Version Depends Recommends
  echo "$deb"
done
