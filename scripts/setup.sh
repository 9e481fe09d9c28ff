#!/usr/bin/env bash
# Installs the Debian packages Folio builds and tests with. Idempotent; needs root.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libarchive-dev libcpp-httplib-dev
  libopencv-dev opencv-doc gnome-backgrounds nginx-light openssl
  libegl-dev libgles-dev libgl1-mesa-dri libtinygltf-dev libstb-dev libmeshoptimizer-dev
  libdraco-dev
  libsdl2-dev libfreetype-dev libharfbuzz-dev fonts-dejavu-core
  libfribidi-dev libunibreak-dev libfontconfig-dev fonts-noto-core fonts-noto-cjk
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev libsndfile1-dev
  xvfb xauth xdotool espeak-ng
  emscripten dpkg-dev
  chromium chromium-driver python3-selenium
  python3-jsonschema
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
