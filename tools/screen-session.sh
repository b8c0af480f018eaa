# shellcheck shell=bash
# A throw-away desktop for the screenshot scripts: a virtual X server with openbox on the
# Windows 95 desktop colour, and a scratch directory with the sample owner list and no
# stored settings. Sourced from the repository's root, under set -euo pipefail.
for tool in Xvfb openbox xdotool xwininfo xprop xsetroot import; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: bash tools/install-deps.sh" >&2
        exit 2
    }
done

work=""
xvfb_pid=""
wm_pid=""
app_pid=""

# stop_session: the program, the Wine session of $WINEPREFIX (when there is one), the window
# manager and the server end; the scratch directory goes.
stop_session() {
    local pid
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "${WINEPREFIX:-}" ] || "${wineserver:-wineserver}" -k 2>/dev/null || true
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

# start_session SIZE [XFT_DPI]: a desktop of SIZE (1024x768) with openbox, announcing that
# many pixels per inch to its programs as a desktop's display setting does. -noreset keeps
# the server from starting over between clients.
start_session() {
    work=$(mktemp -d)
    mkdir -p "$work/run" "$work/config"
    cp sample/plaqo.lst "$work/run/plaqo.lst"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || {
        cat "$work/xvfb.log" >&2
        exit 1
    }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    [ -z "${2:-}" ] || xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$2"
    xsetroot -solid '#3a6ea5'
    openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 200); do [ -e "$work/wm-ready" ] && break; sleep 0.1; done
    [ -e "$work/wm-ready" ] || {
        echo "openbox did not start: $(cat "$work/openbox.log")" >&2
        exit 1
    }
}

# find_window PATTERN: the first visible window whose title matches PATTERN, waiting for it.
find_window() {
    local w
    for _ in $(seq 900); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -z "$w" ] || {
            echo "$w"
            return 0
        }
        sleep 0.1
    done
    echo "no window \"$1\" appeared" >&2
    [ ! -s "$work/plaqo.log" ] || sed 's/^/    plaqo: /' "$work/plaqo.log" >&2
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

# shoot FILE WINDOW...: the smallest rectangle that holds the windows with their frames,
# cut out of the screen.
shoot() {
    local file=$1 x0=99999 y0=99999 x1=0 y1=0 g w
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
