#!/usr/bin/env bash
# Takes the Windows screenshots of the documentation: plaqo.exe of the Windows build under
# Wine, on a virtual X server with openbox, in a scratch directory with the sample owner
# list and a fresh Wine prefix: the plate (docs/wine-plate.png), the dialog "About"
# (docs/wine-dialog.png) and Notepad opened by "編集" beside it (docs/wine-notepad.png).
#
#   tools/screenshots-wine.sh [BUILD_WINDOWS_DIR]      (default: build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
dir=$(realpath "${1:-build-windows}")
[ -f "$dir/plaqo.exe" ] || { echo "plaqo.exe is not built in $dir: make windows" >&2; exit 2; }
# shellcheck source=tools/find-wine.sh
. tools/find-wine.sh
# shellcheck source=tools/screen-session.sh
. tools/screen-session.sh

settle() {
    xdotool sleep 1.5
}

start_session 1024x768
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w

xdotool mousemove 0 0
(cd "$work/run" && exec "$wine" "$dir/plaqo.exe") >"$work/plaqo.log" 2>&1 &
app_pid=$!
plate=$(find_window "^名乗板 Ver1.1\$")
settle
shoot "$repo/docs/wine-plate.png" "$plate"

xdotool mousemove --window "$plate" 60 36 click 1
dialog=$(find_window "^About\$")
xdotool mousemove 0 0
settle
shoot "$repo/docs/wine-dialog.png" "$dialog"

# "編集" starts Notepad on the owner list; put it beside the dialog.
xdotool mousemove --window "$dialog" 220 72 click 1
notepad=$(find_window "plaqo.lst")
xdotool windowmove "$notepad" 40 40 windowsize "$notepad" 420 260
xdotool windowmove "$dialog" 500 120
xdotool mousemove 0 0
settle
shoot "$repo/docs/wine-notepad.png" "$dialog" "$notepad"
