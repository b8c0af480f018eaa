#!/usr/bin/env bash
# The real program under the window managers of the common desktops, each on its own Xvfb,
# driven the way their panels drive windows: libwnck's tasklist, _NET_* messages, XTEST.
#
#   wm_e2e.sh PLAQO WM [SCENARIO...]
#
# WM: openbox, xfwm4, metacity, mutter, kwin_x11, icewm. Scenarios (all of them unless
# named): place, minimise, dialogs; about_area and wayland_missing only when named.
# WM sway or weston: the headless compositor with its XWayland; scenarios tiled and
# floating under sway, entry and wayland under weston.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
. "$here/x11.sh"

[ $# -ge 2 ] || {
    echo "usage: $0 PLAQO WM [SCENARIO...]" >&2
    exit 2
}
PLAQO=$(realpath "$1")
WM=$2
shift 2
scenarios=("$@")
case $WM in
sway)
    ((${#scenarios[@]})) || scenarios=(tiled floating)
    tools=(sway swaymsg Xwayland xhost setpriv)
    ;;
weston)
    ((${#scenarios[@]})) || scenarios=(entry wayland)
    tools=(weston Xwayland)
    ;;
*)
    ((${#scenarios[@]})) || scenarios=(place minimise dialogs)
    tools=(Xvfb "$WM" dbus-daemon wmctrl)
    ;;
esac
scenario=$WM
[ -x "$PLAQO" ] || fail "$PLAQO is not built"
[ -x "${PLAQO_RECORD:-}" ] || fail "PLAQO_RECORD (plaqo_record) is not set or not built"
for tool in "${tools[@]}" xdotool xwininfo xprop iconv; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/install-deps.sh"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Wnck", "3.0")' 2>/dev/null ||
    fail "libwnck for Python is missing: bash tools/install-deps.sh"

PLATE="名乗板 Ver1.1"
# shellcheck disable=SC2034 # the taskbar window's title, looked for by x11.sh
TITLE="名乗板 Ver1.0"
ABOUT="About"
# A stored place and size of the plate's outer rectangle.
STORED=(200 150 400 160)

tasklist() {
    /usr/bin/python3 "$here/tasklist.py" "$@"
}

# seed_bounds CONFIG LEFT TOP WIDTH HEIGHT: a stored record with those bounds.
seed_bounds() {
    local name type hex
    mkdir -p "$1/plaqo"
    while read -r name type hex; do
        "$PLAQO_RECORD" put "$1" "$name" "$type" "$hex"
    done <<EOF2
Left 4 $(le32 "$2")
Top 4 $(le32 "$3")
Width 4 $(le32 "$4")
Height 4 $(le32 "$5")
Name 1 $(cp932_hex "山田 太郎")00
Font 1 $(cp932_hex "ＭＳ Ｐゴシック")00
FColor 4 0F000080
FSize 4 $(le32 48)
BColor 4 0F000080
Tenmetu 4 $(le32 0)
Memo 4 $(le32 0)
EOF2
}

# stored_bounds CONFIG: "LEFT TOP WIDTH HEIGHT" as stored.
stored_bounds() {
    local name hex v out=()
    for name in Left Top Width Height; do
        hex=$(stored "$1" | sed -n "s/^$name|[0-9]*|//p")
        v=$((0x${hex:6:2}${hex:4:2}${hex:2:2}${hex:0:2}))
        out+=($((v >= 0x80000000 ? v - 0x100000000 : v)))
    done
    echo "${out[*]}"
}

# seeded: a new run directory with the owner list, and the stored record.
seeded() {
    rm -rf "$work/config" "$work/run"
    mkdir -p "$work/run"
    printf '%s\r\n' "山田 太郎" | iconv -f UTF-8 -t CP932 >"$work/run/plaqo.lst"
    seed_bounds "$work/config" "${STORED[@]}"
}

# start_seeded: the program with the stored record, and its plate once it is visible.
start_seeded() {
    seeded
    start_plaqo "$work/run" "$work/config"
    wait_window "$PLATE"
    plate=$found
}

# start: the program with a stored record, its plate framed and activated, and its entry.
starts=0
start() {
    starts=$((starts + 1))
    start_seeded
    until_ok 10 frame_is "$plate" "${STORED[*]}" ||
        fail "the plate stored at ${STORED[*]} shows at $(frame "$plate") (start $starts)"
    until_ok 10 is_active "$plate" || fail "the plate was not activated"
    wait_taskbar_window
    entry=$found
}

# open_about: a click on the name; About framed and activated.
open_about() {
    xdotool mousemove --window "$plate" 60 36 click 1
    wait_window "$ABOUT"
    about=$found
    until_ok 10 framed "$about" || fail "About was not framed"
    until_ok 10 is_active "$about" || fail "About was not activated"
}

framed() {
    prop "$1" _NET_FRAME_EXTENTS | grep -q '='
}

# entries: the program's task buttons, as the tasklist lists them.
entries() {
    tasklist entries "$plaqo_pid" | tr '\n' ' '
}

one_entry() {
    [ "$(entries)" = "$(printf '0x%x ' "$entry")" ]
}

demands_attention() {
    prop "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION
}

close_on_entry() {
    wmctrl -i -c "$entry"
    wait_exit
    [ "$status" -eq 0 ] || fail "exit status $status after Close on the entry"
}

# ended_with_record HOW: the program ended with status 0 and left the stored bounds as
# they were.
ended_with_record() {
    wait_exit
    [ "$status" -eq 0 ] || fail "exit status $status after $1"
    [ "$(stored_bounds "$work/config")" = "${STORED[*]}" ] ||
        fail "$1 stored $(stored_bounds "$work/config"), not ${STORED[*]}"
}

# The stored place and size come back at each start, and each close stores them unchanged.
scenario_place() {
    local round
    for round in 1 2; do
        start
        ! demands_attention "$entry" || fail "the entry calls for attention at the start"
        close_on_entry
        [ "$(stored_bounds "$work/config")" = "${STORED[*]}" ] ||
            fail "start $round stored $(stored_bounds "$work/config"), not ${STORED[*]}"
    done
}

minimised() {
    gone "$plate" && gone "$about" && wm_state_is "$entry" Iconic
}

# Showing the desktop some window managers minimise every window, others only hide them;
# KWin without a desktop window leaves them as they are.
desktop_shown() {
    xprop -root _NET_SHOWING_DESKTOP | grep -q '= 1' &&
        { [ "$WM" = kwin_x11 ] || { ! viewable "$plate" && ! viewable "$about"; }; }
}

restored() {
    viewable "$plate" && viewable "$about" && frame_is "$plate" "${STORED[*]}" &&
        frame_is "$about" "$a"
}

# Minimising by each route the desktops offer hides the plate and About and leaves the
# entry minimised; restoring brings both back where they were, however often.
scenario_minimise() {
    start
    open_about
    local a route cycle
    a=$(frame "$about")
    for route in plate tasklist desktop; do
        # xfwm4 ignored the plate's own request only now and then: it is asked more often.
        local cycles=2
        [ "$route" != plate ] || cycles=6
        for ((cycle = 1; cycle <= cycles; cycle++)); do
            case $route in
            plate) xdotool windowminimize "$plate" ;;
            tasklist) tasklist minimize "$entry" ;;
            desktop) wmctrl -k on ;;
            esac
            local hidden=minimised
            [ "$route" != desktop ] || hidden=desktop_shown
            until_ok 10 "$hidden" ||
                fail "$route, cycle $cycle: not minimised: plate $(map_state "$plate"), About $(map_state "$about"), entry $(wm_state "$entry")"
            case $route in
            desktop) wmctrl -k off ;;
            *) tasklist activate "$entry" ;;
            esac
            until_ok 10 restored ||
                fail "$route, cycle $cycle: came back as plate $(map_state "$plate") $(frame "$plate"), About $(map_state "$about") $(frame "$about"), not ${STORED[*]} and $a; entry $(wm_state "$entry")"
            until_ok 10 one_entry || fail "$route, cycle $cycle: task buttons $(entries), not the entry alone"
        done
    done
    # A window manager that maps the plate without its skip-taskbar flag (one that handled
    # the last withdrawal late and dropped the flag with it) does not give it a task button
    # for long: the flag is asked for again.
    wmctrl -i -r "$plate" -b remove,skip_taskbar
    until_ok 10 one_entry || fail "the plate's skip-taskbar flag was dropped and stays so: task buttons $(entries)"
    # A click on the name opens About, so the plate takes input again.
    wmctrl -i -c "$about"
    until_ok 10 gone "$about" || fail "About stayed after its close"
    open_about
    ! demands_attention "$entry" || fail "the entry calls for attention"
    close_on_entry
    [ "$(stored_bounds "$work/config")" = "${STORED[*]}" ] ||
        fail "stored $(stored_bounds "$work/config") after minimising, not ${STORED[*]}"
}

# The font and colour dialogs have no task button of their own.
scenario_dialogs() {
    start
    open_about
    local button x y title
    for button in "78 100 フォント" "184 100 色の設定"; do
        read -r x y title <<<"$button"
        xdotool mousemove --window "$about" "$x" "$y" click 1
        wait_window "$title"
        local dialog=$found
        until_ok 10 framed "$dialog" || fail "\"$title\" was not framed"
        prop "$dialog" WM_TRANSIENT_FOR | grep -q 'window id' ||
            fail "\"$title\" belongs to no window: $(prop "$dialog" WM_TRANSIENT_FOR)"
        until_ok 10 one_entry || fail "with \"$title\" open the task buttons are $(entries)"
        xdotool windowactivate "$dialog" 2>/dev/null || true
        until_ok 10 is_active "$dialog" || fail "\"$title\" never took the focus"
        xdotool key Escape
        until_ok 10 gone "$dialog" || fail "\"$title\" stayed after Escape"
    done
}

# About's client area holds every control (the edit button reaches 241 across, 了解 154
# down), whatever the height of the window manager's caption bar.
scenario_about_area() {
    start
    open_about
    local info w h
    info=$(winfo "$about")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    ((w >= 241 && h >= 154)) || fail "About's client area is $w x $h: its controls need 241 x 154"
}

# In a Wayland session without XWayland and without Qt's Wayland platform, the one line
# says which package is missing.
scenario_wayland_missing() {
    mkdir -p "$work/run" "$work/config" "$work/no-platforms"
    # A compositor that answers the first round trip (wl_display.sync: the callback's done
    # event, then the callback's id given back), as a working session's does.
    /usr/bin/python3 -c 'import socket, struct, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen()
while True:
    c, _ = s.accept()
    req = c.recv(64)
    if len(req) >= 12:
        cb = struct.unpack("<III", req[:12])[2]
        c.sendall(struct.pack("<IIIIII", cb, 12 << 16, 0, 1, (12 << 16) | 1, cb))
    c.close()' \
        "$XDG_RUNTIME_DIR/wayland-session" &
    local session=$!
    until_ok 10 test -S "$XDG_RUNTIME_DIR/wayland-session" || fail "no stand-in Wayland socket"
    status=0
    (cd "$work/run" && exec env -u DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland \
        WAYLAND_DISPLAY=wayland-session QT_QPA_PLATFORM_PLUGIN_PATH="$work/no-platforms" \
        XDG_CONFIG_HOME="$work/config" timeout -s KILL 30 "$PLAQO") >/dev/null 2>"$work/err" ||
        status=$?
    kill "$session" 2>/dev/null || true
    [ "$status" -eq 1 ] || fail "exit status $status without Qt's Wayland platform: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'qt6-wayland' "$work/err" &&
        grep -q 'ディスプレイ' "$work/err" ||
        fail "the missing package is not named in one line: $(cat "$work/err")"
}

# sway_msg COMMAND: a command to sway, as its user would type it.
sway_msg() {
    "${as_compositor[@]}" env SWAYSOCK="$SWAYSOCK" swaymsg "$1" >/dev/null ||
        fail "sway refused \"$1\""
}

# client_size_is WINDOW WIDTH HEIGHT: the window's own size, without any frame.
client_size_is() {
    [ "$(winfo "$1" | sed -n 's/^ *\(Width\|Height\): *//p' | tr '\n' ' ')" = "$2 $3 " ]
}

maximised() {
    prop "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT
}

# sway tiles the plate over its workspace, a size the user never chose: a close by sway's
# own kill or by a signal keeps the place and size stored before.
scenario_tiled() {
    local end
    for end in kill TERM; do
        start_seeded
        until_ok 10 maximised "$plate" ||
            fail "sway did not tile the plate: $(prop "$plate" _NET_WM_STATE), $(winfo "$plate" | grep -E 'Width|Height')"
        case $end in
        kill) sway_msg "[id=$plate] kill" ;;
        TERM) kill -TERM "$plaqo_pid" ;;
        esac
        ended_with_record "the tiled plate's $end"
    done
}

# With the README's rule the plate floats at its own size; its close stores it unchanged.
scenario_floating() {
    sway_msg 'for_window [class="plaqo"] floating enable'
    start_seeded
    until_ok 10 client_size_is "$plate" 392 133 ||
        fail "the floating plate's client area is $(winfo "$plate" | grep -E 'Width|Height' | tr -s ' \n' ' '), not 392 x 133"
    ! maximised "$plate" || fail "the plate is tiled in spite of the rule"
    sway_msg "[id=$plate] kill"
    ended_with_record "the floating plate's kill"
}

# Weston shows no taskbar for X11 windows: the program's entry is never mapped (it would
# show as a dot of its own), and the plate keeps its record.
scenario_entry() {
    start_seeded
    local w
    for w in $(windows_named "$TITLE"); do
        ! viewable "$w" || fail "the entry window $w is on the screen: $(winfo "$w" | grep -E 'Width|Height|upper-left' | tr -s ' \n' ' ')"
    done
    kill -TERM "$plaqo_pid"
    ended_with_record "SIGTERM under weston's XWayland"
}

# On Wayland itself, without XWayland, the compositor tells a client neither its place nor
# its frame: each start and end keeps the stored bounds, however it ends.
scenario_wayland() {
    local end
    for end in TERM INT HUP; do
        seeded
        (cd "$work/run" && exec env -u DISPLAY --default-signal=INT,HUP,TERM \
            QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client XDG_CONFIG_HOME="$work/config" \
            "$PLAQO") >"$work/wayland.log" 2>&1 &
        plaqo_pid=$!
        # The protocol trace says when the plate has been drawn, after its show handler.
        until_ok 20 grep -q 'wl_surface@[0-9]*\.commit' "$work/wayland.log" ||
            fail "the plate was not drawn on Wayland: $(grep -v '^\[' "$work/wayland.log" | tail -n 5)"
        kill -"$end" "$plaqo_pid"
        ended_with_record "SIG$end on Wayland"
    done
}

case $WM in
sway | weston) start_compositor "$WM" ;;
*) start_x ;;
esac
export QT_QPA_PLATFORM=xcb
for s in "${scenarios[@]}"; do
    case "$WM $s" in
    "sway tiled" | "sway floating" | "weston entry" | "weston wayland") ;;
    sway* | weston*) fail "unknown scenario $s under $WM" ;;
    *" place" | *" minimise" | *" dialogs" | *" about_area" | *" wayland_missing") ;;
    *) fail "unknown scenario $s" ;;
    esac
    scenario=${WM}_$s
    "scenario_$s"
    [ -z "$plaqo_pid" ] || {
        kill "$plaqo_pid" 2>/dev/null || true
        wait "$plaqo_pid" 2>/dev/null || true
        plaqo_pid=""
    }
    echo "PASS: $WM $s"
done
