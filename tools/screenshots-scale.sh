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
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for tool in Xvfb openbox xdotool xwininfo xprop import; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: bash tools/install-deps.sh" >&2
        exit 2
    }
done
mkdir -p "$repo/docs/scale"

work=""
xvfb_pid=""
wm_pid=""
app_pid=""
stop_session() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "${WINEPREFIX:-}" ] || "$wineserver" -k 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
        [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
    done
    app_pid="" wm_pid="" xvfb_pid=""
    unset WINEPREFIX
    [ -z "$work" ] || rm -rf "$work"
    work=""
}
trap stop_session EXIT

# start_session [XFT_DPI]: a desktop of 1600 x 1000 with openbox, as a display at that many
# pixels per inch announces itself to its programs.
start_session() {
    work=$(mktemp -d)
    mkdir -p "$work/run" "$work/config"
    cp sample/plaqo.lst "$work/run/plaqo.lst"
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || {
        cat "$work/xvfb.log" >&2
        exit 1
    }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    [ -z "${1:-}" ] || xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1"
    xsetroot -solid '#3a6ea5' 2>/dev/null || true
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 200); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
}

# find_window TITLE: a visible window whose title is TITLE, waiting for it.
find_window() {
    local w
    for _ in $(seq 900); do
        w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -z "$w" ] || {
            echo "$w"
            return 0
        }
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

# shoot FILE [client]: the plate, a click on its name, About beside it; the smallest rectangle that
# holds both, cut out of the screen.
shoot() {
    local file=$1 plate about x0=99999 y0=99999 x1=0 y1=0 g w
    plate=$(find_window "名乗板 Ver1.1")
    # Top left, so that About fits beside it at twice the size.
    xdotool windowmove "$plate" 20 20
    sleep 1.5
    xdotool mousemove --window "$plate" 60 36 click 1
    about=$(find_window "About")
    read -r -a g <<<"$(geometry "$plate")"
    # Beside the plate, not over it. Wine's windows ask to be placed by their client area.
    local top=0
    [ "${2:-}" != client ] ||
        top=$(xprop -id "$about" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | cut -d, -f3 | tr -d ' ')
    xdotool windowmove "$about" $((g[0] + g[2] + 20)) $((g[1] + top))
    xdotool mousemove 0 0
    sleep 1.5
    for w in "$plate" "$about"; do
        read -r -a g <<<"$(geometry "$w")"
        ((g[0] < x0)) && x0=${g[0]}
        ((g[1] < y0)) && y0=${g[1]}
        ((g[0] + g[2] > x1)) && x1=$((g[0] + g[2]))
        ((g[1] + g[3] > y1)) && y1=$((g[1] + g[3]))
    done
    import -window root -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -strip "$file"
    echo "wrote $file ($((x1 - x0)) x $((y1 - y0)))"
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
                start_session $((96 * pct / 100))
                factor=""
            else
                start_session
                factor=$(awk -v p="$pct" 'BEGIN { print p / 100 }')
            fi
            (cd "$work/run" && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb \
                exec env ${factor:+QT_SCALE_FACTOR=$factor} "$plaqo") >"$work/plaqo.log" 2>&1 &
            app_pid=$!
            shoot "$repo/docs/scale/linux-$how-$pct.png"
            stop_session
        done
    done
fi

if [[ " $kinds " == *" wine "* ]]; then
    [ -f "$windows/plaqo.exe" ] || {
        echo "plaqo.exe is not built in $windows: make windows" >&2
        exit 2
    }
    exe=$(realpath "$windows/plaqo.exe")
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
    for pct in "${percents[@]}"; do
        start_session
        export WINEPREFIX=$work/prefix
        "$wine" wineboot --init >/dev/null 2>&1 || true
        "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d $((96 * pct / 100)) /f >/dev/null 2>&1
        "$wineserver" -w
        (cd "$work/run" && exec "$wine" "$exe") >"$work/plaqo.log" 2>&1 &
        app_pid=$!
        shoot "$repo/docs/scale/wine-$pct.png" client
        stop_session
    done
fi
