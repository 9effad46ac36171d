#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
# Idempotent: packages already present are left alone, so a second run is quick.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld git
  # Qt 6
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libqt6opengl6-dev
  libgl-dev libxcb1-dev xvfb xauth fonts-dejavu-core
  # imaging and formats
  libopencv-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libcfitsio-dev libfftw3-dev zlib1g-dev libbz2-dev libexiv2-dev libhwy-dev libtiff-dev
  # drawings read as live-video watermarks
  libdxflib-dev
  # broadcasting live video (an RTSP server and the RTP payloaders it streams through)
  libgstrtspserver-1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # devices
  libusb-1.0-0-dev libudev-dev
  # database
  unixodbc-dev odbc-postgresql odbc-mariadb libsqliteodbc libsecret-1-dev
  # private database servers for the database tests and benchmarks (started on loopback by the tests)
  postgresql mariadb-server
  # network, scripting, documents
  libcurl4-openssl-dev libluajit-5.1-dev libxlsxwriter-dev libzip-dev libxml2-dev libssl-dev
  libboost-dev nlohmann-json3-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the raw developer library that reads back the DNG files the tests write
  libraw-dev
  # loopback web servers of the download tests
  python3
  # the comma-notation locales the number tests run under
  locales
)

# The locales the number tests set (a decimal comma, and a narrow blank between thousands).
locales_needed=(de_DE.UTF-8 fr_FR.UTF-8)

missing_locales() {
  local have
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
  for l in "${locales_needed[@]}"; do
    local want
    want=$(echo "$l" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    grep -qx "$want" <<<"$have" || echo "$l"
  done
}

generate_locales() {
  local wanted
  wanted=$(missing_locales)
  [ -z "$wanted" ] && return 0
  echo "Generating locales: $wanted"
  for l in $wanted; do
    if grep -q "^# *$l UTF-8" /etc/locale.gen; then
      "${sudo_cmd[@]}" sed -i "s/^# *$l UTF-8/$l UTF-8/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8" /etc/locale.gen; then
      echo "$l UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${sudo_cmd[@]}" locale-gen
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

generate_locales
