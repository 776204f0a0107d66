#!/bin/sh
# Makes the root a portable file's end-to-end case runs in: a minimal Debian 12 with only a
# desktop's baseline (docs/portable.md) and no Qt, libsodium or ICU, kept as a tarball so that
# later runs unpack it in seconds. Usage: portable_root.sh TARBALL
# Exits 77 (the case then skips) when it can't be made here: no debootstrap, not root, no
# network.
set -eu
tarball=$1
[ -s "$tarball" ] && exit 0
command -v debootstrap >/dev/null 2>&1 || { echo "no debootstrap (scripts/deps.sh e2e)"; exit 77; }
[ "$(id -u)" -eq 0 ] || { echo "debootstrap needs root"; exit 77; }
mirror=${ZQ_DEBIAN_MIRROR:-http://deb.debian.org/debian}
baseline=libstdc++6,libx11-6,libxcb1,libx11-xcb1,libxext6,libxrender1,libxi6,libgl1,libegl1,libfontconfig1,libfreetype6,fonts-dejavu-core,libglib2.0-0,libdbus-1-3,libxkbcommon0,libxkbcommon-x11-0
work=$(mktemp -d "${tarball}.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! debootstrap --variant=minbase --include="$baseline" bookworm "$work/root" "$mirror" \
    >"$work/log" 2>&1; then
  tail -5 "$work/log"
  if grep -qi "resolv\|Failed getting release\|couldn't download\|Could not" "$work/log"; then
    echo "debootstrap could not reach $mirror"
    exit 77
  fi
  exit 1
fi
# Mesa brings ICU (through LLVM's libxml2), which a desktop need not have: it goes, so that the
# case shows the file does not take it from the system.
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
rm -rf "$work/root/var/cache/apt/archives"/*.deb
tar -C "$work/root" -czf "$work/root.tar.gz" .
mv "$work/root.tar.gz" "$tarball"
