#!/usr/bin/env bash
# The end of a session, however it comes, with the real program: the display goes away
# under it, a session manager logs out or is lost. Each run saves the plate's state once
# and ends with status 0.
#
#   session_e2e.sh PLAQO SESSION_MANAGER SCENARIO
#
# SESSION_MANAGER is the small session manager built beside the tests (session_manager.cpp).
# Scenarios: display_lost, session_manager, wayland_lost.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
. "$here/x11.sh"

[ $# -eq 3 ] || {
    echo "usage: $0 PLAQO SESSION_MANAGER SCENARIO" >&2
    exit 2
}
PLAQO=$(realpath "$1")
SM=$(realpath "$2")
scenario=$3
[ -x "$PLAQO" ] || fail "$PLAQO is not built"
[ -x "$SM" ] || fail "$SM is not built"
for tool in Xvfb openbox xdotool xwininfo xprop iconv weston; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/install-deps.sh"
done

# Only the session manager of a scenario is spoken to, never the one of the desktop that
# runs the tests.
unset SESSION_MANAGER

PLATE="名乗板 Ver1.1"
TITLE="名乗板 Ver1.0"
ABOUT="About"
NAMES=("山田 太郎" "佐藤 花子" "鈴木 一郎")

prepare() {
    rm -rf "$work/run" "$work/config"
    mkdir -p "$work/run" "$work/config"
    printf '%s\r\n' "${NAMES[@]}" | iconv -f UTF-8 -t CP932 >"$work/run/plaqo.lst"
}

# move_plate: the plate moved by the user; its new outer place goes into $place.
move_plate() {
    local before
    before=$(frame "$plate")
    xdotool windowmove "$plate" "$1" "$2"
    until_ok 10 frame_is_not "$plate" "$before" || fail "the plate was not moved"
    place=$(frame "$plate" | cut -d' ' -f1,2)
}

# open_about X: a click on the name at X.
open_about() {
    xdotool mousemove --window "$plate" "$1" 36 click 1
    wait_window "$ABOUT"
    about=$found
    activate "$about"
}

# pick_next_name X: the next name of the owner box, taken with 了解.
pick_next_name() {
    open_about "$1"
    xdotool key Down Tab Return
    until_ok 10 gone "$about" || fail "Return on 了解 left About on the screen"
}

# expect_stored PLACE NAME: the stored record holds that outer place and that name.
expect_stored() {
    local left top want got
    read -r left top <<<"$1"
    want=$(printf 'Left|4|%s\nName|1|%s00\nTop|4|%s' "$(le32 "$left")" "$(cp932_hex "$2")" \
        "$(le32 "$top")")
    got=$(stored "$work/config" | grep '^Left|\|^Name|\|^Top|' || true)
    [ "$got" = "$want" ] || fail "stored record differs (want, got):
$(diff <(echo "$want") <(echo "$got") || true)"
}

# expect_end: the program ends by itself with status 0, having shown no error box.
expect_end() {
    until_ok 20 plaqo_ended || {
        find_error_box && fail "$1: the program showed an error box instead of ending"
        fail "$1: the program did not end"
    }
    status=0
    wait "$plaqo_pid" || status=$?
    plaqo_pid=""
    [ "$status" -eq 0 ] || fail "$1: exit status $status"
}

# The X server goes away with the plate, About, the font dialog and the editor on it: the
# windows are gone, and what the plate last showed is saved all the same.
scenario_display_lost() {
    start_x
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate
    move_plate 70 90
    pick_next_name 60

    open_about 200
    # 編集, then フォント変更 while the editor is waited for.
    xdotool mousemove --window "$about" $((200 + 20)) $((64 + 8)) click 1
    wait_window "plaqo.lst - 名簿の編集"
    activate "$about"
    xdotool mousemove --window "$about" $((30 + 48)) $((90 + 10)) click 1
    wait_window "フォント"

    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    expect_end "after the X server went away"
    grep -q "The X11 connection broke" "$work/plaqo.log" ||
        fail "the program did not see the X server go: $(cat "$work/plaqo.log")"
    expect_stored "$place" "${NAMES[1]}"
}

# sm COMMAND: a command to the session manager; sm_says LINE: it has said that line.
sm() {
    echo "$1" >&7
}

sm_says() {
    grep -qx "$1" "$work/sm.out"
}

start_session_manager() {
    rm -f "$work/sm.in" "$work/sm.out"
    mkfifo "$work/sm.in"
    "$SM" <"$work/sm.in" >"$work/sm.out" 2>&1 &
    sm_pid=$!
    exec 7>"$work/sm.in"
    until_ok 10 test -s "$work/sm.out" || fail "the session manager did not start"
    SESSION_MANAGER=$(head -n 1 "$work/sm.out")
    export SESSION_MANAGER
}

stop_session_manager() {
    exec 7>&-
    kill "$sm_pid" 2>/dev/null || true
    wait "$sm_pid" 2>/dev/null || true
    sm_pid=""
}

# A plate that the session manager knows, moved away from where it started.
start_managed_plate() {
    prepare
    start_session_manager
    start_plaqo "$work/run" "$work/config"
    wait_plate
    until_ok 10 sm_says registered || fail "the program did not register with the session manager"
    move_plate "$1" "$2"
}

# break_store: the store can no longer be written; what it held is kept aside.
break_store() {
    mv "$work/config" "$work/kept"
    : >"$work/config"
}

scenario_session_manager() {
    start_x

    # The log-out asks first: the answer saves, and the end that follows writes nothing
    # more. A name written into the store in between shows a second save.
    start_managed_plate 60 70
    sm save
    until_ok 10 sm_says "save-done 1" || fail "the log-out's question got no yes: $(cat "$work/sm.out")"
    expect_stored "$place" "${NAMES[0]}"
    "$PLAQO_RECORD" put "$work/config" Name 1 "$(cp932_hex "${NAMES[2]}")00"
    sm die
    expect_end "after the log-out"
    expect_stored "$place" "${NAMES[2]}"
    stop_session_manager

    # The end without a question first, as a session manager's quick log-out does: the end
    # saves, once, without a box when that fails.
    start_managed_plate 80 90
    sm die
    expect_end "after the end of the session"
    expect_stored "$place" "${NAMES[0]}"
    stop_session_manager
    start_managed_plate 90 100
    break_store
    sm die
    expect_end "after the end of the session with a store that cannot be written"
    stop_session_manager

    # A question that did not end the session (a checkpoint): the user goes on, and the
    # end saves what the plate shows then.
    start_managed_plate 100 110
    sm save
    until_ok 10 sm_says "save-done 1" || fail "the checkpoint got no yes"
    pick_next_name 60
    sm die
    expect_end "after the end that followed a checkpoint"
    expect_stored "$place" "${NAMES[1]}"
    stop_session_manager

    # The session manager goes away (it crashed during a log-out).
    start_managed_plate 110 120
    kill -KILL "$sm_pid"
    expect_end "after the session manager went away"
    expect_stored "$place" "${NAMES[0]}"
    stop_session_manager
}

# The Wayland compositor goes away under the plate: the name it shows is saved all the
# same (a Wayland window has no place of its own to keep).
scenario_wayland_lost() {
    work=$(mktemp -d)
    trap 'last_failed="line $LINENO: $BASH_COMMAND"' ERR
    trap 'end_run $?' EXIT
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY
    weston --backend=headless-backend.so --socket=wayland-plaqo --idle-time=0 \
        --no-config >"$work/weston.log" 2>&1 &
    # Ended with the rest when the run fails.
    wm_pid=$!
    local weston=$wm_pid
    until_ok 20 test -S "$XDG_RUNTIME_DIR/wayland-plaqo" || fail "weston did not start: $(cat "$work/weston.log")"
    prepare
    # The protocol trace says when the plate has been drawn, which is after its show
    # handler has run.
    (cd "$work/run" && XDG_CONFIG_HOME=$work/config WAYLAND_DISPLAY=wayland-plaqo \
        QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client exec "$PLAQO") >"$work/plaqo.log" 2>&1 &
    plaqo_pid=$!
    until_ok 20 grep -q 'wl_surface@[0-9]*\.commit' "$work/plaqo.log" ||
        fail "the plate was not drawn on Wayland: $(grep -v '^\[' "$work/plaqo.log" | tail -5)"
    kill "$weston"
    wait "$weston" 2>/dev/null || true
    wm_pid=""
    until_ok 20 plaqo_ended || fail "the program did not end after the compositor went away"
    status=0
    wait "$plaqo_pid" || status=$?
    plaqo_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status after the compositor went away: $(grep -v '^\[' "$work/plaqo.log" | tail -3)"
    stored "$work/config" | grep -qx "Name|1|$(cp932_hex "${NAMES[0]}")00" ||
        fail "the name was not saved: $(stored "$work/config" 2>&1)"
}

# A session manager left over from a failed run ends by itself: its input closes with
# this script.
sm_pid=""
type "scenario_$scenario" >/dev/null 2>&1 || fail "no scenario $scenario"
"scenario_$scenario"
echo "PASS: $scenario"
