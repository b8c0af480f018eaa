#!/usr/bin/env bash
# Installs what building, running and testing Plaqo need on Debian 12.
# Idempotent and quiet when everything is already there.
set -euo pipefail

pkgs=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev
    libxcb1-dev libxcb-shape0-dev
    libsqlite3-dev sqlite3
    fonts-ipafont-gothic fonts-dejavu-core fontconfig locales
    xvfb xauth x11-utils xdotool openbox imagemagick wmctrl
    dbus-daemon at-spi2-core python3-pyatspi
)
case "${1:-}" in
--extra)
    # Sanitizer runtime, fuzzing, packaging checks and the cross build for Windows;
    # the bare Xft window and the paint watcher of the benchmarks.
    pkgs+=(clang libclang-rt-14-dev appstream desktop-file-utils dpkg-dev groff-base
           g++-mingw-w64-x86-64 wine64 valgrind libxft-dev libxdamage-dev libxtst-dev)
    ;;
esac

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows store tests run Wine under a Japanese locale so that the A functions use code page 932.
if [ "${1:-}" = "--extra" ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO sed -i 's/^# *ja_JP.UTF-8/ja_JP.UTF-8/' /etc/locale.gen
    $SUDO locale-gen >/dev/null
fi
exit 0
