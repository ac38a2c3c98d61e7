#!/usr/bin/env bash
# Installs the Debian packages the project needs (those that are missing), then nothing else.
set -euo pipefail

PACKAGES=(cmake ninja-build g++ clang clang-format libgtest-dev libgmock-dev libbenchmark-dev assimp-testmodels libopenmesh-dev libmeshoptimizer-dev libcgal-dev libeigen3-dev libembree-dev libboost-dev libsqlite3-dev libopenjp2-7-dev libjpeg62-turbo-dev libosmesa6-dev libstb-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
