#!/usr/bin/env bash
# Makes the Debian package of the viewer, the tool and their desktop files from the release
# build, and prints its name and dependencies. Install it with: sudo apt install ./FILE.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build package

cmake --preset release
cmake --build --preset release
(cd build/release && cpack -G DEB)
deb=$(ls -t build/release/zarqenta_*.deb | head -1)
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
echo "$deb"
