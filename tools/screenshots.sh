#!/usr/bin/env bash
# Takes the screenshots of the documentation: the name plate (docs/plate.png) and, after
# a click on the name, the settings dialog "About" (docs/dialog.png). Runs the program
# on a virtual X server with a window manager, so the pictures show the window frames,
# in a scratch directory with its own owner list and settings, so no user data is used.
#
#   tools/screenshots.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

build=${1:-build}
plaqo=""
for candidate in "$build/plaqo" "$build/src/plaqo"; do
    [ -x "$candidate" ] && plaqo=$(realpath "$candidate") && break
done
[ -n "$plaqo" ] || { echo "plaqo is not built in $build yet" >&2; exit 2; }
for tool in Xvfb openbox xdotool xwininfo xprop import iconv; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: bash tools/install-deps.sh" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
plate_pid=""
cleanup() {
    [ -z "$plate_pid" ] || kill "$plate_pid" 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/run" "$work/config"
if [ -f sample/plaqo.lst ]; then
    cp sample/plaqo.lst "$work/run/plaqo.lst"
else
    printf '山田 太郎\r\n佐藤 花子\r\n鈴木 一郎\r\n' | iconv -f UTF-8 -t CP932 >"$work/run/plaqo.lst"
fi

# Xvfb picks a free display itself and writes its number to fd 3; -noreset keeps the
# server from starting over between clients.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
xsetroot -solid '#3a6ea5' 2>/dev/null || true # the Windows 95 desktop colour, behind the frames
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

# find_window TITLE: the visible window of the program with that title, waiting for it.
find_window() {
    local w
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --pid "$plate_pid" 2>/dev/null); do
            if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then
                echo "$w"
                return 0
            fi
        done
        kill -0 "$plate_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2
    sed 's/^/    plaqo: /' "$work/plaqo.log" >&2
    return 1
}

# shoot WINDOW FILE: the window with its frame, cut out of the screen.
shoot() {
    local info x y width height extents left=0 right=0 top=0 bottom=0
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/^ *Width: *//p' <<<"$info")
    height=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -z "$extents" ] || IFS=, read -r left right top bottom <<<"$extents"
    import -window root \
        -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
        +repage -strip "$2"
    echo "wrote $2 ($((width + left + right)) x $((height + top + bottom)))"
}

# Let the window manager place, decorate and focus a new window, and Qt paint it.
settle() {
    xdotool sleep 1
}

xdotool mousemove 0 0
(cd "$work/run" && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb exec "$plaqo") \
    >"$work/plaqo.log" 2>&1 &
plate_pid=$!

mkdir -p "$repo/docs"
plate=$(find_window "名乗板 Ver1.1")
settle
shoot "$plate" "$repo/docs/plate.png"

# The name label fills the upper panel; a click on it opens the dialog.
xdotool mousemove --window "$plate" 60 36 click 1
dialog=$(find_window "About")
xdotool mousemove 0 0 # keep the pointer, and so any hint, off the pictures
settle
shoot "$dialog" "$repo/docs/dialog.png"

xdotool windowactivate --sync "$plate" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$plate_pid" 2>/dev/null || break; sleep 0.1; done
