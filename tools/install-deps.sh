#!/usr/bin/env bash
# Installs what building, running and testing Plaqo need on Debian 12.
# Idempotent and quiet when everything is already there.
#
#   tools/install-deps.sh [--list] [--sanitize] [--windows] [--package] [--bench] [--extra]
#
# Without an option: building, running and the test suite. Each option adds one group:
#   --sanitize  the sanitizer build and fuzzing (clang and its run-time libraries)
#   --windows   the cross build for Windows and its tests (MinGW-w64, Wine, a Japanese locale)
#   --package   building and checking the Debian package (dpkg-dev, lintian, AppStream, ...)
#   --bench     the benchmarks (the bare Xft window, the paint watcher, valgrind)
#   --extra     all of the groups above
# --list prints the packages, one a line, and installs nothing.
set -euo pipefail

pkgs=(
    cmake ninja-build g++ make pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-qpa-plugins libgl-dev
    libxcb1-dev libxcb-shape0-dev
    libsqlite3-dev sqlite3
    fonts-ipafont-gothic fonts-dejavu-core fontconfig locales
    xvfb xauth x11-utils xdotool openbox imagemagick wmctrl
    libsm-dev libice-dev weston qt6-wayland
    dbus-daemon at-spi2-core python3-pyatspi
    # The window managers of the common desktops for tests/e2e/wm_e2e.sh, the Breeze
    # decoration KWin draws on Plasma, and libwnck for Python to act as their tasklist.
    xfwm4 metacity mutter kwin-x11 kwin-style-breeze icewm python3-gi gir1.2-wnck-3.0
    # Wayland compositors with their XWayland, and xhost to let the tests onto sway's.
    sway xwayland x11-xserver-utils
)
sanitize_pkgs=(clang libclang-rt-14-dev)
windows_pkgs=(g++-mingw-w64-x86-64 wine64 nsis zip)
package_pkgs=(dpkg-dev lintian appstream desktop-file-utils groff-base)
bench_pkgs=(valgrind libxft-dev libxdamage-dev libxtst-dev)

japanese_locale=no
list=no
for option in "$@"; do
    case "$option" in
    --list) list=yes ;;
    --sanitize) pkgs+=("${sanitize_pkgs[@]}") ;;
    --windows)
        pkgs+=("${windows_pkgs[@]}")
        japanese_locale=yes
        ;;
    --package) pkgs+=("${package_pkgs[@]}") ;;
    --bench) pkgs+=("${bench_pkgs[@]}") ;;
    --extra)
        pkgs+=("${sanitize_pkgs[@]}" "${windows_pkgs[@]}" "${package_pkgs[@]}" "${bench_pkgs[@]}")
        japanese_locale=yes
        ;;
    *)
        echo "usage: $0 [--list] [--sanitize] [--windows] [--package] [--bench] [--extra]" >&2
        exit 2
        ;;
    esac
done

if [ "$list" = yes ]; then
    printf '%s\n' "${pkgs[@]}"
    exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows store tests run Wine under a Japanese locale so that the A functions use code page 932.
if [ "$japanese_locale" = yes ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
    $SUDO sed -i 's/^# *ja_JP.UTF-8/ja_JP.UTF-8/' /etc/locale.gen
    $SUDO locale-gen >/dev/null
fi
exit 0
