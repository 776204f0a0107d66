#!/bin/sh
# Makes the roots the end-to-end cases of readers' machines run in, each kept as a tarball so
# that later runs unpack it in seconds.
#
#   portable_root.sh TARBALL
#       a minimal Debian 12 with only a desktop's baseline (docs/portable.md) and no Qt,
#       libsodium or ICU: where a portable file's case runs
#   portable_root.sh TARBALL --release NAME
#       a minimal root of another Debian release (debootstrap's minbase), nothing added
#   portable_root.sh TARBALL --from BASE PACKAGE...
#       the root of the tarball BASE (one this script made) with the packages installed from
#       Debian's registry (apt-get install --no-install-recommends), as a reader would install
#       them
#
# A tarball that is there already is kept. Exits 77 (the case then skips) when a root can't be
# made here: no debootstrap, not root, no network.
set -eu
tarball=$1
shift
release=bookworm
baseline=yes
base=
case "${1:-}" in
  --release)
    release=$2
    baseline=no
    shift 2
    ;;
  --from)
    base=$2
    shift 2
    [ "$#" -gt 0 ] || { echo "--from $base names no package"; exit 2; }
    ;;
  "") ;;
  *)
    echo "usage: portable_root.sh TARBALL [--release NAME | --from BASE PACKAGE...]"
    exit 2
    ;;
esac
[ -s "$tarball" ] && exit 0
[ "$(id -u)" -eq 0 ] || { echo "making a root needs root"; exit 77; }
mirror=${ZQ_DEBIAN_MIRROR:-http://deb.debian.org/debian}
work=$(mktemp -d "${tarball}.XXXXXX")
trap 'rm -rf "$work"' EXIT

unreachable() {
  grep -qi -e resolv -e "Failed getting release" -e "couldn't download" -e "Could not" \
    -e "Failed to fetch" -e "Temporary failure" "$1"
}

if [ -n "$base" ]; then
  [ -s "$base" ] || { echo "no root at $base"; exit 1; }
  mkdir "$work/root"
  tar -C "$work/root" -xzf "$base"
  cp /etc/resolv.conf "$work/root/etc/resolv.conf"
  # apt in the root, with /dev and a /proc of its own bound in a mount namespace that goes with
  # it. What the base's own packages need comes back first (the baseline's ICU, which the
  # portable root takes away from under libxml2), as on a reader's machine, where apt refuses to
  # install anything while a dependency is broken.
  install='apt-get update && apt-get install -y -f --no-install-recommends &&
    apt-get install -y --no-install-recommends "$@"'
  script='r=$1; i=$2; shift 2; mount --rbind /dev "$r/dev" && mount -t proc proc "$r/proc" &&
    exec chroot "$r" sh -c "$i" sh "$@"'
  if ! env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 unshare --mount --propagation private \
      sh -c "$script" sh "$work/root" "$install" "$@" >"$work/log" 2>&1; then
    tail -8 "$work/log"
    if unreachable "$work/log"; then
      echo "apt-get could not reach $mirror"
      exit 77
    fi
    exit 1
  fi
  rm -rf "$work/root/var/lib/apt/lists"/*_Packages* "$work/root/var/cache/apt"/*.bin
else
  command -v debootstrap >/dev/null 2>&1 || { echo "no debootstrap (scripts/deps.sh e2e)"; exit 77; }
  include=
  if [ "$baseline" = yes ]; then
    include=--include=libstdc++6,libx11-6,libxcb1,libx11-xcb1,libxext6,libxrender1,libxi6,libgl1,libegl1,libfontconfig1,libfreetype6,fonts-dejavu-core,libglib2.0-0,libdbus-1-3,libxkbcommon0,libxkbcommon-x11-0
  fi
  if ! debootstrap --variant=minbase $include "$release" "$work/root" "$mirror" \
      >"$work/log" 2>&1; then
    tail -5 "$work/log"
    if unreachable "$work/log"; then
      echo "debootstrap could not reach $mirror"
      exit 77
    fi
    exit 1
  fi
  if [ "$baseline" = yes ]; then
    # Mesa brings ICU (through LLVM's libxml2), which a desktop need not have: it goes, so that
    # the case shows the file does not take it from the system.
    chroot "$work/root" dpkg --purge --force-depends libicu72 >"$work/log" 2>&1 || {
      tail -5 "$work/log"
      exit 1
    }
    # None of what a portable file carries may be there.
    for lib in libQt6Core.so.6 libsodium.so.23 libicuuc.so.72 libxcb-icccm.so.4; do
      if [ -n "$(find "$work/root/usr/lib" "$work/root/lib" -name "$lib*" 2>/dev/null)" ]; then
        echo "the baseline root holds $lib"
        exit 1
      fi
    done
  fi
fi
rm -rf "$work/root/var/cache/apt/archives"/*.deb
tar -C "$work/root" -czf "$work/root.tar.gz" .
mv "$work/root.tar.gz" "$tarball"
