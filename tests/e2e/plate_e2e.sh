#!/usr/bin/env bash
# The real program on its own Xvfb with openbox, driven like a user with xdotool and read
# back through the window manager's properties, the screen and the settings store.
#
#   plate_e2e.sh PLAQO SCENARIO
#
# Scenarios: start, about, close_saves, missing_list, store_unwritable, minimise, signals,
# no_display, qt_options, error_caption, standard_dialogs, accessibility, entry_close,
# entry_activate, about_states, tiny_store, offscreen_store.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=x11.sh
. "$here/x11.sh"

[ $# -eq 2 ] || {
    echo "usage: $0 PLAQO SCENARIO" >&2
    exit 2
}
PLAQO=$(realpath "$1")
scenario=$2
[ -x "$PLAQO" ] || fail "$PLAQO is not built"
# The record's rows and the stored record come from tests/tst_storage/plaqo_record.
[ -x "${PLAQO_RECORD:-}" ] || fail "PLAQO_RECORD (plaqo_record) is not set or not built"
for tool in Xvfb openbox xdotool xwininfo xprop import sqlite3 iconv dbus-daemon wmctrl \
    xmessage; do
    command -v "$tool" >/dev/null || fail "$tool is missing: bash tools/install-deps.sh"
done

PLATE="名乗板 Ver1.1"
TITLE="名乗板 Ver1.0"
ABOUT="About"
NAMES=("山田 太郎" "佐藤 花子" "鈴木 一郎")
FACE="ＭＳ Ｐゴシック"
BTNFACE=0F000080 # clBtnFace, 0x8000000F

# A directory holding the owner list, and an empty settings directory.
prepare() {
    mkdir -p "$work/run" "$work/config"
    printf '%s\r\n' "${NAMES[@]}" | iconv -f UTF-8 -t CP932 >"$work/run/plaqo.lst"
}

# close_plate: Alt+F4 on the plate, through the window manager.
close_plate() {
    activate "$plate"
    xdotool key --clearmodifiers alt+F4
}

# open_about [X]: a click on the name, at X (60 unless given). A second click at the same
# place soon after the first is the second half of a double click, which counts for nothing,
# so a test that clicks twice clicks at two places.
open_about() {
    xdotool mousemove --window "$plate" "${1:-60}" 36 click 1
    wait_window "$ABOUT"
    about=$found
    until_ok 10 is_active "$about" || fail "About was not activated"
}

# Client positions in About's layout.
press_ok() {
    xdotool mousemove --window "$about" $((30 + 103)) $((134 + 10)) click 1
    until_ok 10 gone "$about" || fail "About stayed on the screen after 了解"
}

# record_lines VALUES: each row of the record (plaqo_record rows) as stored() lists it,
# NAME|TYPE|HEX, its bytes taken from the associative array named VALUES; a row without
# a value there fails, so that a new setting is given its expected value.
record_lines() {
    local -n values=$1
    local name type
    while IFS='|' read -r name type; do
        [ -n "${values[$name]+set}" ] || fail "no value given for the record's $name"
        echo "$name|$type|${values[$name]}"
    done < <("$PLAQO_RECORD" rows)
}

# expected_record LEFT TOP WIDTH HEIGHT NAME: the record as stored() lists it, with the
# layout's font and colours and both switches off.
expected_record() {
    # shellcheck disable=SC2034 # read by record_lines
    local -A want=([BColor]=$BTNFACE [FColor]=$BTNFACE [FSize]=$(le32 48)
        [Font]=$(cp932_hex "$FACE")00 [Height]=$(le32 "$4") [Left]=$(le32 "$1")
        [Memo]=$(le32 0) [Name]=$(cp932_hex "$5")00 [Tenmetu]=$(le32 0) [Top]=$(le32 "$2")
        [Width]=$(le32 "$3"))
    record_lines want | LC_ALL=C sort
}

check_record() {
    local want got
    want=$(expected_record "$@")
    got=$(stored "$work/config")
    [ "$got" = "$want" ] || fail "stored record differs (want, got):
$(diff <(echo "$want") <(echo "$got") || true)"
}

close_and_expect_exit_0() {
    close_plate
    wait_exit
    [ "$status" -eq 0 ] || fail "exit status $status after closing the plate"
}

scenario_start() {
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate
    skips_taskbar "$plate" ||
        fail "the plate has a taskbar entry of its own: $(prop "$plate" _NET_WM_STATE)"

    wait_taskbar_window
    local proxy=$found
    until_ok 10 viewable "$proxy" || fail "the taskbar window is not mapped"
    ! skips_taskbar "$proxy" || fail "the taskbar window skips the taskbar"
    prop "$proxy" _NET_WM_ICON | grep -q 'Icon (' || fail "the taskbar window has no icon"

    # The first name in 48 points, black on the button face; the sentence under it, since
    # without a stored record the memo field is hidden.
    until_ok 10 at_least 500 pixels dark "$plate" 1 1 355 70 || fail "no name drawn on the plate"
    until_ok 10 at_least 100 pixels dark "$plate" 8 83 337 14 || fail "no sentence on the plate"
    ((($(pixels white "$plate" 8 80 340 20)) < 500)) || fail "the memo field is shown"
}

scenario_about() {
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate

    open_about
    # Centred at its first showing: (1024 - 278) / 2, (768 - 189) / 2.
    until_ok 10 frame_is "$about" "373 289 278 189" ||
        fail "About at $(frame "$about"), not centred at 373 289 with size 278 189"
    xdotool windowmove "$about" 100 120
    until_ok 10 frame_is_not "$about" "373 289 278 189" || fail "About could not be moved"
    local moved
    moved=$(frame "$about")

    # The owner box has the focus at the first activation: Down takes the next name; Tab
    # goes on to 了解, and Return presses the button that has the focus.
    xdotool key Down Tab Return
    until_ok 10 gone "$about" || fail "Return on 了解 left About on the screen"

    # Shown again where it was left, without being centred again.
    open_about 200
    until_ok 10 frame_is "$about" "$moved" || fail "About came back at $(frame "$about"), not $moved"
    press_ok

    local f
    read -r -a f <<<"$(frame "$plate")"
    close_and_expect_exit_0
    check_record "${f[@]}" "${NAMES[1]}"
}

# The owner box's drop-down list: the unmanaged window just under the box.
find_list() {
    local w info x y ax ay
    found=""
    ax=$1
    ay=$2
    for w in $(xdotool search --onlyvisible --class plaqo 2>/dev/null); do
        info=$(winfo "$w")
        grep -q 'Override Redirect State: yes' <<<"$info" || continue
        x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
        y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
        if ((x >= ax - 4 && x <= ax + 4 && y >= ay - 4 && y <= ay + 8)); then
            found=$w
            return 0
        fi
    done
    return 1
}

scenario_close_saves() {
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate

    # Moved and resized by the user: the bounds follow what the window manager reports.
    xdotool windowsize "$plate" 420 150 windowmove "$plate" 50 60
    until_ok 10 frame_size_is "$plate" 422 175 || fail "the plate was not resized: $(frame "$plate")"
    until_ok 10 frame_at "$plate" "49 40" ||
        fail "the plate was not moved: $(frame "$plate")"
    local f
    read -r -a f <<<"$(frame "$plate")"

    # The third name, picked with the mouse from the drop-down list.
    open_about
    local info ax ay
    info=$(winfo "$about")
    ax=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    ay=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    xdotool mousemove --window "$about" $((58 + 135 - 8)) $((64 + 10)) click 1
    until_ok 10 find_list $((ax + 58)) $((ay + 64 + 20)) || fail "the owner list did not drop down"
    local list=$found lh
    lh=$(winfo "$list" | sed -n 's/^ *Height: *//p')
    xdotool mousemove --window "$list" 20 $((lh * 5 / 6)) click 1
    until_ok 10 gone "$list" || fail "the drop-down list stayed open"
    press_ok

    close_and_expect_exit_0
    check_record "${f[@]}" "${NAMES[2]}"

    # The next start shows the same plate, and its close stores the same record.
    start_plaqo "$work/run" "$work/config"
    wait_window "$PLATE"
    plate=$found
    until_ok 10 frame_is "$plate" "${f[*]}" || fail "the plate came back at $(frame "$plate"), not ${f[*]}"
    close_and_expect_exit_0
    check_record "${f[@]}" "${NAMES[2]}"
}

# seed_record CONFIG: a stored record with a name and size of its own.
seed_record() {
    # shellcheck disable=SC2034 # read by record_lines
    local -A seed=([Width]=F4010000 [Height]=C8000000 [Top]=0A000000 [Left]=0A000000
        [Name]=5800 [Font]=4100 [FColor]=FF000000 [FSize]=0C000000 [BColor]=00FF0000
        [Tenmetu]=01000000 [Memo]=01000000)
    local name type hex
    record_lines seed | while IFS='|' read -r name type hex; do
        "$PLAQO_RECORD" put "$1" "$name" "$type" "$hex"
    done
}

scenario_missing_list() {
    mkdir -p "$work/run" "$work/config"
    seed_record "$work/config"
    start_plaqo "$work/run" "$work/config"

    # The failure is reported before the plate is on the screen.
    wait_error_box
    local box=$found w
    for w in $(windows_named "$PLATE"); do
        viewable "$w" && fail "the plate is on the screen before the error box was answered"
    done
    until_ok 10 taskbar_window_shown ||
        fail "no taskbar entry \"$TITLE\" while the error box is open"
    answer_box "$box"

    # Then the plate with the stored settings all the same: their size, the memo field.
    wait_plate 500 200
    until_ok 10 at_least 4000 pixels white "$plate" 8 148 340 20 || fail "the memo field is hidden"

    # The close writes the stored record back as it was, the place as the window is.
    local f want
    read -r -a f <<<"$(frame "$plate")"
    want=$(stored "$work/config" | grep -v '^Left|\|^Top|')
    close_and_expect_exit_0
    [ "$(stored "$work/config" | grep -v '^Left|\|^Top|')" = "$want" ] ||
        fail "the stored settings changed: $(stored "$work/config")"
    stored "$work/config" | grep -qx "Left|4|$(le32 "${f[0]}")" || fail "Left is not the plate's"
    stored "$work/config" | grep -qx "Top|4|$(le32 "${f[1]}")" || fail "Top is not the plate's"
}

scenario_store_unwritable() {
    prepare
    # A regular file where the settings directory would go: the store can be neither
    # created nor written, whoever runs the test (file modes do not stop root).
    rmdir "$work/config"
    : >"$work/config"
    start_plaqo "$work/run" "$work/config"
    wait_plate

    close_plate
    wait_error_box
    local box=$found
    # The box keeps the windows from taking input: a click on the name, away from the box,
    # must not open About.
    local p
    read -r -a p <<<"$(frame "$plate")"
    xdotool windowmove "$box" $((p[0] + 80)) $((p[1] + 80))
    until_ok 10 frame_right_of "$box" $((p[0] + 60)) ||
        fail "the error box could not be moved aside"
    xdotool mousemove --window "$plate" 60 36 click 1
    answer_box "$box"
    viewable "$plate" || fail "the plate went away after a failed save"
    plaqo_alive || fail "the program ended after a failed save"

    # Each close repeats the save, and fails again.
    close_plate
    wait_error_box
    # The click was handled before this close: had it opened About, the window would exist.
    [ -z "$(windows_named "$ABOUT")" ] || fail "a click on the name opened About while the error box was open"
    answer_box "$found"
    viewable "$plate" || fail "the plate went away after the second failed save"
    plaqo_alive || fail "the program ended after the second failed save"
    # Without the box, a click on the name opens About.
    open_about 200
}

scenario_minimise() {
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate
    local f a
    f=$(frame "$plate")
    open_about
    until_ok 10 frame_size_is "$about" 278 189 || fail "About is $(frame "$about")"
    a=$(frame "$about")
    wait_taskbar_window
    local proxy=$found

    # Minimising the plate minimises the application: both windows go, the taskbar
    # window is iconic.
    xdotool windowminimize "$plate"
    until_ok 10 gone "$plate" || fail "the plate stayed on the screen"
    until_ok 10 gone "$about" || fail "About stayed on the screen"
    until_ok 10 wm_state_is "$proxy" Iconic ||
        fail "the taskbar window is not iconic: $(wm_state "$proxy")"

    # Activating the taskbar entry brings both back, the plate where it was.
    xdotool windowactivate "$proxy" 2>/dev/null || true
    until_ok 10 viewable "$plate" || fail "the plate did not come back"
    until_ok 10 viewable "$about" || fail "About did not come back"
    until_ok 10 wm_state_is "$proxy" Normal ||
        fail "the taskbar window is still $(wm_state "$proxy")"
    until_ok 10 skips_taskbar "$plate" ||
        fail "the plate came back with a taskbar entry of its own"
    until_ok 10 frame_is "$plate" "$f" || fail "the plate came back at $(frame "$plate"), not $f"
    until_ok 10 frame_is "$about" "$a" || fail "About came back at $(frame "$about"), not $a"
}

# term_taken: the program no longer catches SIGTERM (bit 15 of the caught signals).
term_taken() {
    local caught
    caught=$(sed -n 's/^SigCgt:\s*//p' "/proc/$plaqo_pid/status" 2>/dev/null) || return 1
    [ -n "$caught" ] && ((!(0x$caught & 0x4000)))
}

# A shut-down, a service manager, a closed terminal or Ctrl+C: the settings are saved as
# at a close, and the program ends with status 0, also when the save fails.
scenario_signals() {
    local sig f
    for sig in TERM HUP INT; do
        rm -rf "$work/config"
        prepare
        start_plaqo "$work/run" "$work/config"
        wait_plate
        read -r -a f <<<"$(frame "$plate")"
        xdotool windowmove "$plate" 40 50
        until_ok 10 frame_is_not "$plate" "${f[*]}" || fail "the plate was not moved"
        read -r -a f <<<"$(frame "$plate")"
        kill -s "$sig" "$plaqo_pid"
        wait_exit
        [ "$status" -eq 0 ] || fail "exit status $status after SIG$sig"
        check_record "${f[@]}" "${NAMES[0]}"
    done

    # A save that fails shows no box: nobody is left to answer it.
    mv "$work/config" "$work/saved"
    : >"$work/config"
    start_plaqo "$work/run" "$work/config"
    wait_plate
    kill -s TERM "$plaqo_pid"
    wait_exit
    [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM with a failing save"

    # A second signal ends the program at once, even while the first one's save waits for
    # a store that another program holds locked.
    rm -f "$work/config"
    mv "$work/saved" "$work/config"
    start_plaqo "$work/run" "$work/config"
    wait_plate
    mkfifo "$work/lock"
    sqlite3 "$work/config/plaqo/registry.db" <"$work/lock" >"$work/lock.out" 2>&1 &
    local holder=$!
    exec 5>"$work/lock"
    echo "BEGIN EXCLUSIVE; SELECT 'held';" >&5
    until_ok 10 grep -q held "$work/lock.out" || fail "the store could not be locked"
    kill -s TERM "$plaqo_pid"
    # Two signals sent at once would count as one: the second goes once the first has been
    # taken, which hands SIGTERM back to its usual action.
    until_ok 10 term_taken || fail "the program never took the first SIGTERM"
    kill -s TERM "$plaqo_pid" 2>/dev/null || true
    wait_exit
    exec 5>&-
    wait "$holder" || true
    [ "$status" -eq $((128 + 15)) ] || fail "exit status $status after a second SIGTERM, not ended by it"
}

# no_display_run ENV...: the program started with that environment and a bounded time;
# its exit status into $status, its standard error into $work/err.
no_display_run() {
    status=0
    (cd "$work/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" "$@" \
        timeout -s KILL 30 "$PLAQO") >/dev/null 2>"$work/err" || status=$?
}

# Without a display the program says so in one line and ends with status 1; where an X
# display can be reached it is used, whatever platform the session prefers.
scenario_no_display() {
    prepare
    local case
    # A socket where a Wayland compositor would be, that answers nothing.
    /usr/bin/python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(); time.sleep(120)' \
        "$work/runtime/wayland-mute" &
    local mute=$!
    until_ok 10 test -S "$work/runtime/wayland-mute" || fail "no stand-in Wayland socket"
    for case in "" "QT_QPA_PLATFORM=wayland" "QT_QPA_PLATFORM=xcb DISPLAY=:65534" \
        "XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-mute"; do
        # shellcheck disable=SC2086
        no_display_run $case
        [ "$status" -eq 1 ] || fail "exit status $status without a display ($case): $(cat "$work/err")"
        [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'ディスプレイ' "$work/err" &&
            grep -qi 'display' "$work/err" ||
            fail "not one line in Japanese and English ($case): $(cat "$work/err")"
    done
    kill "$mute" 2>/dev/null || true

    # A Wayland session with XWayland: the plate runs on X.
    (cd "$work/run" && XDG_CONFIG_HOME=$work/config XDG_SESSION_TYPE=wayland \
        QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-none exec "$PLAQO") >>"$work/plaqo.log" 2>&1 &
    plaqo_pid=$!
    wait_plate
    close_and_expect_exit_0
}

# Qt's own command-line options change nothing: the program takes no arguments.
scenario_qt_options() {
    prepare
    start_plaqo "$work/run" "$work/config" -reverse -qwindowtitle Mirror -platform offscreen \
        -style windows -qwindowgeometry 200x100+500+500
    wait_plate
    wait_taskbar_window
    [ -z "$(windows_named Mirror)" ] || fail "a window took the title given on the command line"
    # The name starts at the left edge, not mirrored to the right.
    until_ok 10 at_least 200 pixels dark "$plate" 1 1 40 70 || fail "the name is not drawn at the left"
    close_and_expect_exit_0
}

# An error box with a short text still shows the whole caption: as much of it as the
# plate's caption bar shows of "名乗板 Ver1.1".
scenario_error_caption() {
    mkdir -p "$work/run" "$work/config"
    # A socket where the owner list should be: it cannot be opened, "I/O ｴﾗｰ (6)".
    /usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
        "$work/run/plaqo.lst"
    start_plaqo "$work/run" "$work/config"
    wait_error_box
    local box=$found ink plate_ink
    until_ok 10 is_active "$box" || fail "the error box was not activated"
    ink=$(caption_ink "$box")
    answer_box "$box"
    wait_plate
    plate_ink=$(caption_ink "$plate")
    echo "caption ink: box $ink, plate $plate_ink"
    ((plate_ink > 50 && ink * 10 >= plate_ink * 9)) ||
        fail "the error box's caption is cut: $ink light pixels against the plate's $plate_ink"
}

# standard_place_is WINDOW: the outer frame at ((screen width - width) div 2,
# (screen height - height) div 3).
standard_place_is() {
    local f
    prop "$1" _NET_FRAME_EXTENTS | grep -q '=' || return 1
    read -r -a f <<<"$(frame "$1")"
    ((f[0] == (1024 - f[2]) / 2 && f[1] == (768 - f[3]) / 3))
}

# The font and colour dialogs are placed by their outer frame.
scenario_standard_dialogs() {
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate
    open_about
    local button title
    for button in "78 100 フォント" "184 100 色の設定"; do
        read -r x y title <<<"$button"
        xdotool mousemove --window "$about" "$x" "$y" click 1
        wait_window "$title"
        local dialog=$found
        until_ok 10 standard_place_is "$dialog" ||
            fail "\"$title\" at $(frame "$dialog"), not placed by its frame"
        activate "$dialog"
        xdotool key Escape
        until_ok 10 gone "$dialog" || fail "\"$title\" stayed after Escape"
    done
}

# Assistive technology, through AT-SPI: both windows named by their captions, the name
# and the sentence as labels, the memo field named, the owner box labelled.
scenario_accessibility() {
    prepare
    start_session_bus
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    start_plaqo "$work/run" "$work/config"
    wait_plate
    open_about
    /usr/bin/python3 "$here/accessibility.py" "${NAMES[0]}" >"$work/a11y.log" 2>&1 ||
        fail "$(cat "$work/a11y.log")"
}

# "Close" on the taskbar entry, as a panel sends it: the plate's close, with its save.
scenario_entry_close() {
    local f minimised
    for minimised in no yes; do
        rm -rf "$work/config"
        prepare
        start_plaqo "$work/run" "$work/config"
        wait_plate
        wait_taskbar_window
        local entry=$found
        read -r -a f <<<"$(frame "$plate")"
        xdotool windowmove "$plate" 30 40
        until_ok 10 frame_is_not "$plate" "${f[*]}" || fail "the plate was not moved"
        read -r -a f <<<"$(frame "$plate")"
        if [ "$minimised" = yes ]; then
            xdotool windowminimize "$plate"
            until_ok 10 wm_state_is "$entry" Iconic || fail "the application was not minimised"
        fi
        wmctrl -i -c "$entry"
        wait_exit
        [ "$status" -eq 0 ] || fail "exit status $status after Close on the entry (minimised: $minimised)"
        check_record "${f[@]}" "${NAMES[0]}"
    done

    # A failed save keeps everything as it was, the entry included.
    rm -rf "$work/config"
    : >"$work/config"
    start_plaqo "$work/run" "$work/config"
    wait_plate
    wait_taskbar_window
    local entry=$found
    wmctrl -i -c "$entry"
    wait_error_box
    answer_box "$found"
    plaqo_alive || fail "the program ended after a failed save"
    viewable "$plate" || fail "the plate went away after a failed save"
    until_ok 10 viewable "$entry" || fail "the taskbar entry went away after a failed save"
}

# stacked_above A B: window A lies above window B.
stacked_above() {
    local list a b
    list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    a=$(printf '0x%x' "$1")
    b=$(printf '0x%x' "$2")
    awk -v a="$a" -v b="$b" '{ for (i = 1; i <= NF; i++) { if ($i == a) ia = i; if ($i == b) ib = i } }
        END { exit !(ia && ib && ia > ib) }' <<<"$list"
}

# Choosing the taskbar entry brings the program's windows to the front and activates the
# one that was active last.
scenario_entry_activate() {
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate
    wait_taskbar_window
    local entry=$found
    xmessage -geometry 1024x768+0+0 -title Cover cover >/dev/null 2>&1 &
    local cover_pid=$!
    wait_window Cover
    local cover=$found
    activate "$cover"
    xdotool windowactivate "$entry" 2>/dev/null || true
    until_ok 10 is_active "$plate" || fail "the plate was not activated through its entry"
    until_ok 10 stacked_above "$plate" "$cover" || fail "the plate stayed covered"

    open_about
    activate "$cover"
    xdotool windowactivate "$entry" 2>/dev/null || true
    until_ok 10 is_active "$about" || fail "About, active last, was not activated through the entry"
    until_ok 10 stacked_above "$plate" "$cover" || fail "the plate stayed covered"
    until_ok 10 stacked_above "$about" "$cover" || fail "About stayed covered"
    kill "$cover_pid" 2>/dev/null || true
}

# About is minimised on its own, and comes back in the state it was hidden in.
scenario_about_states() {
    prepare
    start_plaqo "$work/run" "$work/config"
    wait_plate
    wait_taskbar_window
    local entry=$found a
    open_about
    until_ok 10 frame_size_is "$about" 278 189 || fail "About is $(frame "$about")"
    a=$(frame "$about")
    xdotool windowminimize "$about"
    until_ok 10 wm_state_is "$about" Iconic || fail "About was not minimised"
    viewable "$plate" || fail "minimising About took the plate away"
    wm_state_is "$entry" Normal || fail "minimising About minimised the application"
    activate "$about"
    until_ok 10 frame_is "$about" "$a" || fail "About came back at $(frame "$about"), not $a"

    # Hidden while maximised: shown maximised again, and restored to where it was.
    wmctrl -i -r "$about" -b add,maximized_vert,maximized_horz
    until_ok 10 frame_is_not "$about" "$a" || fail "About was not maximised"
    wmctrl -i -c "$about"
    until_ok 10 gone "$about" || fail "About stayed after its close box"
    open_about 200
    until_ok 10 maximised "$about" || fail "About came back not maximised: $(prop "$about" _NET_WM_STATE)"
    wmctrl -i -r "$about" -b remove,maximized_vert,maximized_horz
    until_ok 10 frame_is "$about" "$a" || fail "About was restored to $(frame "$about"), not $a"
}

maximised() {
    prop "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT &&
        prop "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ
}

framed() {
    prop "$1" _NET_FRAME_EXTENTS | grep -q '='
}

# seed_bounds CONFIG LEFT TOP WIDTH HEIGHT: a stored record with those bounds.
seed_bounds() {
    seed_record "$1"
    local name
    local -A v=([Left]=$2 [Top]=$3 [Width]=$4 [Height]=$5)
    for name in "${!v[@]}"; do
        "$PLAQO_RECORD" put "$1" "$name" 4 "$(le32 "${v[$name]}")"
    done
}

# stored_value CONFIG NAME: a stored integer as a signed number.
stored_value() {
    local hex
    hex=$(stored "$1" | awk -F'|' -v n="$2" '$1 == n { print $3 }')
    local v=$((0x${hex:6:2}${hex:4:2}${hex:2:2}${hex:0:2}))
    echo $((v >= 0x80000000 ? v - 0x100000000 : v))
}

# A stored size the window system cannot show: the smallest window instead, which shows
# and closes, and the close stores what it really has.
scenario_tiny_store() {
    local size f
    for size in "0 0" "1 1" "-5 -40" "20 10"; do
        rm -rf "$work/config"
        prepare
        # shellcheck disable=SC2086
        seed_bounds "$work/config" 100 100 $size
        start_plaqo "$work/run" "$work/config"
        wait_window "$PLATE"
        plate=$found
        until_ok 10 framed "$plate" || fail "the plate was not framed"
        read -r -a f <<<"$(frame "$plate")"
        ((f[2] >= 112 && f[3] >= 27)) || fail "the plate is ${f[2]} x ${f[3]} for a stored $size"
        close_plate
        wait_exit
        [ "$status" -eq 0 ] || fail "exit status $status for a stored size $size"
        [ "$(stored_value "$work/config" Width) $(stored_value "$work/config" Height)" = "${f[2]} ${f[3]}" ] ||
            fail "stored $(stored_value "$work/config" Width) x $(stored_value "$work/config" Height), the plate was ${f[2]} x ${f[3]}"
    done
}

# A stored place wholly off the screen: the plate comes onto the nearest edge. The close
# stores where it really is.
scenario_offscreen_store() {
    local row f
    for row in "5000 5000 524 568" "-3000 100 0 100" "300 -900 300 0"; do
        read -r -a p <<<"$row"
        rm -rf "$work/config"
        prepare
        seed_bounds "$work/config" "${p[0]}" "${p[1]}" 500 200
        start_plaqo "$work/run" "$work/config"
        wait_window "$PLATE"
        plate=$found
        until_ok 10 frame_is "$plate" "${p[2]} ${p[3]} 500 200" ||
            fail "the plate stored at ${p[0]} ${p[1]} shows at $(frame "$plate")"
        close_plate
        wait_exit
        [ "$(stored_value "$work/config" Left) $(stored_value "$work/config" Top)" = "${p[2]} ${p[3]}" ] ||
            fail "stored at $(stored_value "$work/config" Left) $(stored_value "$work/config" Top), not ${p[2]} ${p[3]}"
    done
}

start_x
case "$scenario" in
start | about | close_saves | missing_list | store_unwritable | minimise | signals | no_display | \
    qt_options | error_caption | standard_dialogs | accessibility | entry_close | \
    entry_activate | about_states | tiny_store | offscreen_store)
    "scenario_$scenario"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "PASS: $scenario"
