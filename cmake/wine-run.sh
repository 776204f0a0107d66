#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, with no display and no questions:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
# PREFIX is the build's own Wine folder (made on first use, one start at a time). Wine's own
# messages stay quiet, and the first start installs neither Mono nor Gecko, which would ask.
set -euo pipefail
prefix=$(realpath -m "$1")  # Wine takes an absolute path alone
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export WINEARCH=win64
# No window may open: Wine's dialogs would wait for a click nobody gives.
unset DISPLAY WAYLAND_DISPLAY
# Arguments and names outside ASCII cross into Windows as UTF-8.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8* | *utf8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
  [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
fi
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (Debian: wine wine64)" >&2
  exit 127
fi
if [ ! -f "$prefix/.zarqenta-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.zarqenta-ready" ]; then
      "$wine" wineboot --init </dev/null >"$prefix.boot.log" 2>&1 ||
        { cat "$prefix.boot.log" >&2; exit 1; }
      wineserver -w
      touch "$prefix/.zarqenta-ready"
    fi
  ) 9>"$prefix.lock"
fi
# Wine's session (its server and the services it starts) is started apart from the program,
# with none of the caller's files open: a test runner that waits for a test's output to close
# would otherwise wait for the session to end after every test, and start it again for the next.
# Once it runs, this costs a few hundredths of a second.
"$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"
