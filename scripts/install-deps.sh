#!/usr/bin/env bash
# Installs every Debian package the project builds, tests or runs with.
# Idempotent; needs root (or sudo) on Debian 12.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # libraries behind the system access layer
  libxml2-dev libsqlite3-dev sqlite3 libssl-dev zlib1g-dev
  libboost1.81-dev libcurl4-openssl-dev
  # the user interface: loopback server, desktop window
  libcpp-httplib-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  # browser and window tests: headless Chromium (driven by playwright-core from npm),
  # a virtual display, scripted input and screenshots
  chromium xvfb xdotool imagemagick nodejs
  # benchmark inputs: the filter lists this package ships
  webext-ublock-origin-firefox
  # bench/run.sh: its driver script and the baselines it measures beside the program
  python3 libxml2-utils openssl curl time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
