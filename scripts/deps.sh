#!/usr/bin/env bash
# Installs the Debian packages that Lumivue builds, runs and tests with
# (Clang, its sanitizer runtimes and llvm-symbolizer, which names the lines of
# the sanitizers' reports, for test.sh's sanitizer builds).
# Idempotent: apt-get runs only when a package is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config lld
  clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  coreutils diffutils util-linux strace btrfs-progs e2fsprogs
  libdw-dev gdb binutils
  qt6-base-dev libtiff-dev poppler-utils imagemagick libtiff-tools file
  python3 libicu-dev dicom3tools dcmtk libdcmtk-dev libgdcm-tools python3-pydicom python3-numpy locales
  libxml2-dev libxslt1-dev libssl-dev libxml2-utils openssl
  libp11-kit-dev softhsm2 opensc
  openjdk-17-jdk-headless libsystemd-dev libsmbclient-dev samba smbclient
  libxxhash-dev libcurl4-openssl-dev libacl1-dev libudev-dev acl zlib1g-dev unixodbc unixodbc-dev libsqliteodbc odbc-postgresql postgresql
  libjpeg62-turbo-dev libgdcm-dev libjpeg-turbo-progs
  duktape-dev
  libreoffice-writer libreoffice-dev
  qt6-webengine-dev qt6-webchannel-dev
  fonts-dejavu-core fonts-liberation2 fonts-noto-cjk xvfb xauth x11-xserver-utils x11-utils xdotool xclip libnss-wrapper libx11-dev libxcb1-dev libxfixes-dev
  stress-ng time orthanc iproute2
  dbus-daemon python3-dbus python3-gi systemd
  bison
  libasound2-dev libsndfile1-dev espeak-ng sox
  libavformat-dev libavcodec-dev libswscale-dev ffmpeg xorriso
)

# One query for all: each dpkg-query reads the whole status database, and
# one a package cost half a minute on a loaded machine.
declare -A installed=()
while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { print $1 }')
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# The German locale of the tests that read and write dates in its short form.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
