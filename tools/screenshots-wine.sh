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
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
    WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
mkdir -p "$work/run"
cp sample/plaqo.lst "$work/run/plaqo.lst"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
xsetroot -solid '#3a6ea5' 2>/dev/null || true
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w

# find_window TEXT: a visible window whose title matches TEXT, waiting for it.
find_window() {
    local w
    for _ in $(seq 600); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -z "$w" ] || { echo "$w"; return 0; }
        sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2
    return 1
}

# geometry WINDOW: "x y width height" of the window with its frame.
geometry() {
    local info x y width height extents left=0 right=0 top=0 bottom=0
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/^ *Width: *//p' <<<"$info")
    height=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -z "$extents" ] || IFS=, read -r left right top bottom <<<"$extents"
    echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

# shoot FILE WINDOW...: the smallest rectangle that holds the windows, cut out of the screen.
shoot() {
    local file=$1 x0=99999 y0=99999 x1=0 y1=0 g
    shift
    for w in "$@"; do
        read -r -a g <<<"$(geometry "$w")"
        ((g[0] < x0)) && x0=${g[0]}
        ((g[1] < y0)) && y0=${g[1]}
        ((g[0] + g[2] > x1)) && x1=$((g[0] + g[2]))
        ((g[1] + g[3] > y1)) && y1=$((g[1] + g[3]))
    done
    import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -strip "$file"
    echo "wrote $file ($((x1 - x0)) x $((y1 - y0)))"
}

settle() {
    xdotool sleep 1.5
}

xdotool mousemove 0 0
(cd "$work/run" && exec "$wine" "$dir/plaqo.exe") >"$work/plaqo.log" 2>&1 &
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
