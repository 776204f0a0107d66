# Installs the Debian packages a step needs, when any is missing. Sourced by the other
# scripts: `zq_install build e2e` installs the build set and the end-to-end set.
# Uses sudo when not run as root.

zq_packages_build="cmake g++ ninja-build ccache pkg-config googletest libgtest-dev libgmock-dev
  qt6-base-dev qt6-qpa-plugins qt6-pdf-dev qt6-webengine-dev libcli11-dev nlohmann-json3-dev
  libsodium-dev libx11-dev libfontconfig-dev libpwquality-dev cracklib-runtime
  qt6-wayland liblzma-dev xz-utils python3 binutils"
zq_packages_e2e="xvfb xauth xdotool x11-utils imagemagick tesseract-ocr openbox wmctrl python3 qpdf xclip
  util-linux fonts-dejavu-core dpkg-dev lintian man-db shared-mime-info libglib2.0-bin
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi debootstrap"
# (debootstrap: the cases on a reader's machine, a minimal Debian with only a desktop's
# baseline.) The portable set is kept for the scripts that name it.
zq_packages_portable="debootstrap"
zq_packages_fuzz="clang libclang-rt-14-dev"
zq_packages_package="dpkg-dev file lintian"
# The Windows cross build (windows preset) and Wine to run its tests; googletest's sources,
# CLI11 and nlohmann_json come from the build set.
zq_packages_windows="g++-mingw-w64-x86-64-posix wine wine64 googletest libcli11-dev
  nlohmann-json3-dev"

zq_install() {
  local wanted="" set missing=""
  for set in "$@"; do
    eval "wanted=\"\$wanted \$zq_packages_$set\""
  done
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing:$missing"
  # A mirror that hiccups gets two more tries.
  local try
  for try in 1 2 3; do
    if $sudo apt-get update -q &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing; then
      return 0
    fi
    echo "apt-get failed (try $try of 3)" >&2
    sleep 10
  done
  return 1
}

# How many tests run side by side: ZQ_TEST_JOBS, else the machine's cores, at most 8.
zq_test_jobs() {
  local cores
  cores=$(nproc 2>/dev/null || echo 2)
  [ "$cores" -gt 8 ] && cores=8
  echo "${ZQ_TEST_JOBS:-$cores}"
}
