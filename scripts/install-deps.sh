#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: installed
# packages are skipped, and the package lists are refreshed only when
# something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libxkbcommon-dev libvulkan-dev
  qt6-svg-dev qt6-charts-dev qt6-translations-l10n
  qcoro-qt6-dev
  libboost1.81-dev libsimdjson-dev
  libssl-dev
  qtkeychain-qt6-dev gnome-keyring dbus-daemon
  libcpp-httplib-dev zlib1g-dev
  bootstrap-icons
  libqrcodegencpp-dev libzxing-dev
  fonts-dejavu-core fonts-noto-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installation des paquets manquants : ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
