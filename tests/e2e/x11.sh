# shellcheck shell=bash disable=SC2034
# Helpers for driving the real program on a private X server; sourced by plate_e2e.sh.
# Lookups that can fail put their result into a global ($found, $status) rather than
# printing it, so that a failure inside them ends the whole run, not a subshell.
# Every wait polls a window or a property with a bound, so a missing window fails the run
# instead of hanging it.

work=""
xvfb_pid=""
wm_pid=""
plaqo_pid=""
bus_pid=""

fail() {
    report "$@"
    exit 1
}

# report MESSAGE: the FAIL line, with the screen and the logs as they were.
report() {
    reported=1
    echo "FAIL: $*" >&2
    # PLAQO_E2E_SHOTS=DIR keeps the screen and the window tree as they were at the failure.
    if [ -n "${PLAQO_E2E_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ]; then
        mkdir -p "$PLAQO_E2E_SHOTS"
        import -window root "$PLAQO_E2E_SHOTS/${scenario:-e2e}-$$.png" 2>/dev/null || true
        { xdotool getactivewindow getwindowname; xdotool getmouselocation; xwininfo -root -tree; } \
            >"$PLAQO_E2E_SHOTS/${scenario:-e2e}-$$.txt" 2>&1 || true
    fi
    if [ -n "$work" ]; then
        [ ! -s "$work/plaqo.log" ] || sed 's/^/    plaqo: /' "$work/plaqo.log" >&2
        [ ! -s "$work/wm.log" ] || sed "s/^/    ${WM:-openbox}: /" "$work/wm.log" | tail -n 40 >&2
    fi
}

# A run that ends without a FAIL line, because a command failed outside every check or the
# time limit stopped it, still says where it was.
reported=""
last_failed=""
end_run() {
    local status=$1
    ((status == 0)) || [ -n "$reported" ] ||
        report "the run ended with status $status; the last command that failed: ${last_failed:-none}"
    cleanup
}

cleanup() {
    local pid
    for pid in "$plaqo_pid" "$bus_pid" "$wm_pid" "$xvfb_pid"; do
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    for pid in "$plaqo_pid" "$bus_pid" "$wm_pid" "$xvfb_pid"; do
        [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
    done
    [ -z "$work" ] || rm -rf "$work"
}

# until_ok SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails after SECONDS.
until_ok() {
    local deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    shift
    while ! "$@"; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        sleep 0.05
    done
}

# A private X server on a free display (the server picks it and writes it to fd 3), with a
# window manager: openbox unless $WM names another one. -noreset keeps the server from
# starting over between clients.
start_x() {
    begin_run
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    until_ok 10 test -s "$work/display" || fail "Xvfb gave no display: $(cat "$work/xvfb.log")"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    start_wm "${WM:-openbox}"
}

# begin_run: the run's own directory, removed at its end with everything it started.
begin_run() {
    work=$(mktemp -d)
    set -E
    trap 'last_failed="line $LINENO: $BASH_COMMAND"' ERR
    trap 'end_run $?' EXIT
    trap 'report "stopped from outside while running: $BASH_COMMAND"; exit 130' INT TERM
}

# start_compositor NAME: a headless Wayland compositor, weston or sway, with its XWayland,
# whose X server becomes $DISPLAY (and weston $WAYLAND_DISPLAY). Sway will
# not run as root: there it runs as nobody and lets root's clients onto its X server.
start_compositor() {
    begin_run
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_CONFIG_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY
    local log=$work/wm.log
    case "$1" in
    weston)
        weston --backend=headless-backend.so --socket=wayland-plaqo --idle-time=0 \
            --no-config --xwayland >"$log" 2>&1 &
        wm_pid=$!
        until_ok 20 grep -q 'xserver listening on display' "$log" ||
            fail "weston's XWayland did not start: $(cat "$log")"
        DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
        WAYLAND_DISPLAY=wayland-plaqo
        ;;
    sway)
        local runtime=$work/sway-runtime
        mkdir -m 700 "$runtime"
        if [ "$(id -u)" = 0 ]; then
            chmod 711 "$work"
            chown nobody: "$runtime"
        fi
        # Run by sway once its X server listens: root's access, then the display's name.
        cat >"$work/sway.config" <<EOF
xwayland enable
output HEADLESS-1 resolution 1024x768
exec sh -c 'xhost +si:localuser:$(id -un) >/dev/null && echo "\$DISPLAY" >$runtime/display'
EOF
        chmod 644 "$work/sway.config"
        XDG_RUNTIME_DIR=$runtime WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
            WLR_RENDERER=pixman "${as_compositor[@]}" sway -c "$work/sway.config" >"$log" 2>&1 &
        wm_pid=$!
        until_ok 20 test -s "$runtime/display" ||
            fail "sway's XWayland did not start: $(tail -n 20 "$log")"
        DISPLAY=$(cat "$runtime/display")
        SWAYSOCK=$(echo "$runtime"/sway-ipc.*.sock)
        export SWAYSOCK
        ;;
    *) fail "unknown compositor $1" ;;
    esac
    export DISPLAY WAYLAND_DISPLAY
}

# The words that run a command as the user the compositor runs as.
as_compositor=()
[ "$(id -u)" != 0 ] || as_compositor=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# wm_ready: the window manager has announced itself on the root window (its check window
# names itself), so it manages the windows mapped from now on.
wm_ready() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "$check"
}

# start_wm NAME: the window manager, each with its own configuration in $work and without
# a session manager. Openbox runs the start-up command once it manages windows; the others
# are ready once they have announced themselves.
start_wm() {
    local log=$work/wm.log
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
    mkdir -p "$XDG_CONFIG_HOME"
    # The desktops' window managers keep their settings behind the session bus (xfwm4's
    # xfconfd is started through it).
    [ "$1" = openbox ] || start_session_bus
    case "$1" in
    openbox)
        openbox --sm-disable --startup "touch $work/wm-ready" >"$log" 2>&1 &
        wm_pid=$!
        until_ok 20 test -e "$work/wm-ready" || fail "openbox did not start: $(cat "$log")"
        ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable >"$log" 2>&1 & wm_pid=$! ;;
    metacity) metacity --sm-disable --no-composite >"$log" 2>&1 & wm_pid=$! ;;
    mutter) mutter --x11 --sm-disable >"$log" 2>&1 & wm_pid=$! ;;
    kwin_x11)
        QT_QPA_PLATFORM=xcb kwin_x11 --replace >"$log" 2>&1 &
        wm_pid=$!
        ;;
    icewm) icewm >"$log" 2>&1 & wm_pid=$! ;;
    fluxbox) fluxbox >"$log" 2>&1 & wm_pid=$! ;;
    *) fail "unknown window manager $1" ;;
    esac
    until_ok 30 wm_ready || fail "$1 did not start: $(cat "$log")"
}

# start_session_bus: a private session bus, through which the accessibility bus is found.
start_session_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" \
        >"$work/bus.log" 2>&1 &
    bus_pid=$!
    until_ok 10 test -s "$work/bus" || fail "the session bus did not start: $(cat "$work/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# start_plaqo DIR CONFIG [ARGUMENTS...]: the program with DIR as its current directory and
# CONFIG as XDG_CONFIG_HOME. A background job of a script starts with SIGINT ignored; the
# program gets the signals' usual actions, as from a terminal.
start_plaqo() {
    (cd "$1" && XDG_CONFIG_HOME=$2 exec env --default-signal=INT,HUP,TERM "$PLAQO" "${@:3}") \
        >>"$work/plaqo.log" 2>&1 &
    plaqo_pid=$!
}

plaqo_alive() {
    kill -0 "$plaqo_pid" 2>/dev/null
}

plaqo_ended() {
    ! plaqo_alive
}

# wait_exit: waits for the program's end; its exit status goes into $status.
wait_exit() {
    until_ok 10 plaqo_ended || fail "the program did not end"
    status=0
    wait "$plaqo_pid" || status=$?
    plaqo_pid=""
}

# windows_named TITLE: the ids of all windows with exactly that title, mapped or not.
windows_named() {
    local pattern
    # shellcheck disable=SC2001
    pattern=$(sed 's/[].[^$*+?(){}|\\]/\\&/g' <<<"$1")
    xdotool search --name "^${pattern}\$" 2>/dev/null || true
}

# winfo WINDOW: xwininfo's report; without an id xwininfo would wait for a click instead.
winfo() {
    [ -n "$1" ] || return 1
    xwininfo -id "$1" 2>/dev/null
}

map_state() {
    winfo "$1" | sed -n 's/^ *Map State: *//p'
}

viewable() {
    [ "$(map_state "$1")" = IsViewable ]
}

# wm_state WINDOW: Normal, Iconic, or nothing for a withdrawn (hidden) window.
wm_state() {
    prop "$1" WM_STATE | sed -n 's/^.*window state: *//p'
}

prop() {
    [ -n "$1" ] || return 1
    xprop -notype -id "$1" "$2" 2>/dev/null
}

is_dialog() {
    prop "$1" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG
}

# find_viewable TITLE: the first visible window with that title, into $found.
find_viewable() {
    local w
    found=""
    for w in $(windows_named "$1"); do
        viewable "$w" && found=$w && return 0
    done
    return 1
}

# wait_window TITLE: waits for a visible window with that title; its id goes into $found.
wait_window() {
    until_ok 10 find_viewable "$1" || fail "no window \"$1\" appeared"
}

# The application's error box and its taskbar window carry the same title, the
# application title; the box is the dialog among them.
find_error_box() {
    local w
    found=""
    for w in $(windows_named "$TITLE"); do
        viewable "$w" && is_dialog "$w" && found=$w && return 0
    done
    return 1
}

wait_error_box() {
    until_ok 10 find_error_box || fail "no error box \"$TITLE\" appeared"
}

# find_taskbar_window: the application's own window, into $found.
find_taskbar_window() {
    local w
    found=""
    for w in $(windows_named "$TITLE"); do
        is_dialog "$w" || {
            found=$w
            return 0
        }
    done
    return 1
}

taskbar_window_shown() {
    find_taskbar_window && viewable "$found"
}

wait_taskbar_window() {
    until_ok 10 find_taskbar_window || fail "no taskbar window \"$TITLE\""
}

# gone WINDOW: off the screen, and the window manager has let go of it, so its frame no
# longer covers what lies below.
# The plate, shown and activated, once the window manager has framed it at its designed
# outer size (W H, 365 x 132 unless given).
wait_plate() {
    local w=${1:-365} h=${2:-132}
    wait_window "$PLATE"
    plate=$found
    until_ok 10 frame_size_is "$plate" "$w" "$h" ||
        fail "the plate's outer size is $(frame "$plate" | cut -d' ' -f3,4), not $w $h"
    until_ok 10 is_active "$plate" || fail "the plate was not activated"
}

# activate WINDOW: through the window manager, waiting until it has the focus.
activate() {
    xdotool windowactivate "$1" 2>/dev/null || true
    until_ok 10 is_active "$1" || fail "$(xdotool getwindowname "$1") never took the focus"
}

gone() {
    ! viewable "$1" &&
        ! xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qw "$(printf '0x%x' "$1")"
}

is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# answer_box BOX: presses Return in the error box ("OK" has the focus) and waits until it
# has gone.
answer_box() {
    xdotool windowactivate "$1" 2>/dev/null || true
    until_ok 10 is_active "$1" || fail "the error box never took the focus"
    xdotool key Return
    until_ok 10 gone "$1" || fail "the error box stayed after Return"
}

# frame WINDOW: "left top width height" of the window's outer rectangle, frame included.
frame() {
    local info x y w h extents l=0 r=0 t=0 b=0
    info=$(winfo "$1")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(prop "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    [ -z "$extents" ] || IFS=, read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# frame_size_is WINDOW WIDTH HEIGHT (once the window manager has put its frame on)
frame_size_is() {
    local f
    prop "$1" _NET_FRAME_EXTENTS | grep -q '=' || return 1
    read -r -a f <<<"$(frame "$1")"
    [ "${f[2]} ${f[3]}" = "$2 $3" ]
}

# frame_is WINDOW "LEFT TOP WIDTH HEIGHT"
frame_is() {
    prop "$1" _NET_FRAME_EXTENTS | grep -q '=' || return 1
    [ "$(frame "$1")" = "$2" ]
}

frame_is_not() {
    ! frame_is "$@"
}

# frame_at WINDOW "LEFT TOP"
frame_at() {
    [ "$(frame "$1" | cut -d' ' -f1,2)" = "$2" ]
}

# frame_right_of WINDOW X: the window's outer left edge lies at X or further right.
frame_right_of() {
    local f
    read -r -a f <<<"$(frame "$1")"
    ((f[0] >= $2))
}

wm_state_is() {
    [ "$(wm_state "$1")" = "$2" ]
}

skips_taskbar() {
    prop "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR
}

# pixels dark|white WINDOW X Y W H: how many pixels of that client rectangle are nearly
# black, or pure white, as the screen shows them.
pixels() {
    local info x y
    info=$(winfo "$2")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    import -window root -crop "$5x$6+$((x + $3))+$((y + $4))" -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]+' -v kind="$1" 'NR > 1 {
            if (kind == "dark" ? $3 < 80 && $4 < 80 && $5 < 80 : $3 == 255 && $4 == 255 && $5 == 255) n++
        } END { print n + 0 }'
}

at_least() {
    local n
    n=$("${@:2}")
    ((n >= $1))
}

# cp932_hex TEXT: the text's code page 932 bytes in upper-case hex.
cp932_hex() {
    printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F
}

# le32 N: a 32-bit integer as the store keeps it, 4 bytes little-endian in hex.
le32() {
    local v=$(($1 & 0xFFFFFFFF))
    printf '%02X%02X%02X%02X' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255))
}

# stored CONFIG: the record as "name|type|data" lines, sorted.
stored() {
    "$PLAQO_RECORD" dump "$1"
}

# caption_ink WINDOW: how many pixels of the caption's text the window manager drew: the
# light pixels of the caption bar between the window's icon and its three buttons (the
# left 22 and right 64 pixels of the frame).
caption_ink() {
    local f t
    read -r -a f <<<"$(frame "$1")"
    t=$(prop "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | cut -d, -f3 | tr -d ' ')
    import -window root -crop "$((f[2] - 86))x$t+$((f[0] + 22))+${f[1]}" -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]+' 'NR > 1 && $3 > 230 && $4 > 230 && $5 > 230 { n++ } END { print n + 0 }'
}
