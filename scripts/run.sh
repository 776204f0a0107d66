#!/usr/bin/env bash
# Builds the viewer and the packaging tool, brands the bundled sample document (with the
# bundled splash page) and opens it on this desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
zq_install build

cmake --preset release
cmake --build --preset release

build=build/release
out=$build/branded
mkdir -p "$out"
# The bundled splash page and its picture travel inside the branded file.
"$build/tools/brand/zarqenta-brand" build --force \
  --viewer "$build/src/platform/zarqenta" \
  --document "$build/samples/sample.pdf" \
  --output "$out/Zarqenta-Sample" \
  --caption "Zarqenta sample" \
  --splash-page samples/splash/index.html --splash-assets samples/splash \
  --splash-size 640x480
"$build/tools/brand/zarqenta-brand" inspect "$out/Zarqenta-Sample"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "There is no display here, so the viewer cannot open a window."
  echo "Run it on a desktop, or under a virtual display:"
  echo "  xvfb-run -a $out/Zarqenta-Sample"
  exit 0
fi
exec "$out/Zarqenta-Sample"
