#!/usr/bin/env bash
# Takes the pictures of the plate and "About" at the display scales users run: 100, 125,
# 150 and 200 %, each on a virtual X server with openbox, in a scratch directory with the
# sample owner list and no stored settings:
#   docs/scale/linux-xft-PCT.png      the Linux build, with Xft.dpi set as a desktop's
#                                     display setting sets it
#   docs/scale/linux-qt-PCT.png       the Linux build, with Qt's QT_SCALE_FACTOR
#   docs/scale/wine-PCT.png           the Windows build under Wine, with the display
#                                     setting's pixels per inch (LogPixels), a fresh
#                                     prefix each
# Each picture shows both windows on the desktop at their place at that scale.
#
#   tools/screenshots-scale.sh [BUILD_DIR [BUILD_WINDOWS_DIR]]  (default: build build-windows)
#   PLAQO_SHOTS=linux|wine takes only one kind.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=${1:-build}
windows=${2:-build-windows}
kinds=${PLAQO_SHOTS:-linux wine}
mkdir -p "$repo/docs/scale"
# shellcheck source=tools/screen-session.sh
. tools/screen-session.sh

# shoot_both FILE [client]: the plate, a click on its name, About beside it; the smallest
# rectangle that holds both, cut out of the screen.
shoot_both() {
    local plate about g
    plate=$(find_window "^名乗板 Ver1.1\$")
    # Top left, so that About fits beside it at twice the size.
    xdotool windowmove "$plate" 20 20
    sleep 1.5
    xdotool mousemove --window "$plate" 60 36 click 1
    about=$(find_window "^About\$")
    read -r -a g <<<"$(geometry "$plate")"
    # Beside the plate, not over it. Wine's windows ask to be placed by their client area.
    local top=0
    [ "${2:-}" != client ] ||
        top=$(xprop -id "$about" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | cut -d, -f3 | tr -d ' ')
    xdotool windowmove "$about" $((g[0] + g[2] + 20)) $((g[1] + top))
    xdotool mousemove 0 0
    sleep 1.5
    shoot "$1" "$plate" "$about"
}

percents=(100 125 150 200)

if [[ " $kinds " == *" linux "* ]]; then
    plaqo=""
    for candidate in "$build/plaqo" "$build/src/plaqo"; do
        [ -x "$candidate" ] && plaqo=$(realpath "$candidate") && break
    done
    [ -n "$plaqo" ] || {
        echo "plaqo is not built in $build" >&2
        exit 2
    }
    for pct in "${percents[@]}"; do
        for how in xft qt; do
            if [ "$how" = xft ]; then
                start_session 1600x1000 $((96 * pct / 100))
                factor=""
            else
                start_session 1600x1000
                factor=$(awk -v p="$pct" 'BEGIN { print p / 100 }')
            fi
            (cd "$work/run" && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb \
                exec env ${factor:+QT_SCALE_FACTOR=$factor} "$plaqo") >"$work/plaqo.log" 2>&1 &
            app_pid=$!
            shoot_both "$repo/docs/scale/linux-$how-$pct.png"
            stop_session
        done
    done
fi

if [[ " $kinds " == *" wine "* ]]; then
    # shellcheck source=tools/find-wine.sh
    . tools/find-wine.sh
    [ -f "$windows/plaqo.exe" ] || {
        echo "plaqo.exe is not built in $windows: make windows" >&2
        exit 2
    }
    exe=$(realpath "$windows/plaqo.exe")
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    for pct in "${percents[@]}"; do
        start_session 1600x1000
        export WINEPREFIX=$work/prefix
        "$wine" wineboot --init >/dev/null 2>&1 || true
        "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d $((96 * pct / 100)) /f >/dev/null 2>&1
        "$wineserver" -w
        (cd "$work/run" && exec "$wine" "$exe") >"$work/plaqo.log" 2>&1 &
        app_pid=$!
        shoot_both "$repo/docs/scale/wine-$pct.png" client
        stop_session
    done
fi
