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
# The bundled splash page is a file of this checkout, which --splash (web addresses only) does
# not take; it is set by hand, and the tool says so.
"$build/tools/brand/zarqenta-brand" build --force \
  --viewer "$build/src/platform/zarqenta" \
  --document "$build/samples/sample.pdf" \
  --output "$out/Zarqenta-Sample" \
  --caption "Zarqenta sample" \
  --set "splashscreen=bool:true" --set "splashurl=text:file://$PWD/samples/splash.html" \
  --set "splashwidth=text:640" --set "splashheight=text:480"
"$build/tools/brand/zarqenta-brand" inspect "$out/Zarqenta-Sample"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "There is no display here, so the viewer cannot open a window."
  echo "Run it on a desktop, or under a virtual display:"
  echo "  xvfb-run -a $out/Zarqenta-Sample"
  exit 0
fi
exec "$out/Zarqenta-Sample"
