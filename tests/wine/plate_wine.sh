#!/usr/bin/env bash
# The real program for Windows under Wine, on its own Xvfb with openbox, driven like a user
# with xdotool and read back from inside Wine (winprobe: owners, styles, show states), the
# registry (wine reg query) and the screen. Wine 8 maps a zero-size window as a 1x1 X
# window and gives owned windows no skip-taskbar hint, so who owns whom is asked of Wine.
#
#   plate_wine.sh DIR SCENARIO    DIR: the runnable folder of plaqo.exe; WINPROBE names
#                                 winprobe.exe (else it is looked for in DIR), PLAQO_RECORD
#                                 plaqo_record.exe, which lists the record's rows
#
# WINEPREFIX must name a prefix made with wineboot; the scenario ends every Wine process of
# it. Scenarios: start, missing_list, edit, minimise, maximise, endsession, minimised_close,
# minimised_endsession, damaged_width, owner_box.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/x11.sh
. "$here/../e2e/x11.sh"

[ $# -eq 2 ] || {
    echo "usage: $0 DIR SCENARIO" >&2
    exit 2
}
dir=$(realpath "$1")
scenario=$2
EXE=$dir/plaqo.exe
PROBE=${WINPROBE:-$dir/winprobe.exe}
: "${WINEPREFIX:?WINEPREFIX must name a prepared Wine prefix}"
: "${WINE:=wine64}" "${WINESERVER:=wineserver}"
[ -f "$EXE" ] || fail "$EXE is not built"
[ -f "$PROBE" ] || fail "$PROBE is not built"
[ -f "${PLAQO_RECORD:-}" ] || fail "PLAQO_RECORD (plaqo_record.exe) is not set or not built"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

PLATE="名乗板 Ver1.1"
TITLE="名乗板 Ver1.0"
ABOUT="About"
NAMES=("山田 太郎" "佐藤 花子" "鈴木 一郎")
KEY='HKCU\Software\Quillmoor\Plaqo'

# Every Wine process of the prefix goes with the X server it was drawing on.
cleanup() {
    local pid
    "$WINESERVER" -k 2>/dev/null || true
    for pid in "$plaqo_pid" "$wm_pid" "$xvfb_pid"; do
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    for pid in "$plaqo_pid" "$wm_pid" "$xvfb_pid"; do
        [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
    done
    [ -z "$work" ] || rm -rf "$work"
}

prepare() {
    mkdir -p "$work/run"
    printf '%s\r\n' "${NAMES[@]}" | iconv -f UTF-8 -t CP932 >"$work/run/plaqo.lst"
    "$WINE" reg delete 'HKCU\Software\Quillmoor' /f >/dev/null 2>&1 || true
}

# start_exe [SHOW]: plaqo.exe in $work/run; with a show request (7 minimised, 3 maximised)
# in its start-up information through the probe, which waits for it.
start_exe() {
    if (($#)); then
        (cd "$work/run" && exec "$WINE" "$PROBE" run "$1" "$("$WINE" winepath -w "$EXE" 2>/dev/null | tr -d '\r')") \
            >>"$work/plaqo.log" 2>&1 &
    else
        (cd "$work/run" && exec "$WINE" "$EXE") >>"$work/plaqo.log" 2>&1 &
    fi
    plaqo_pid=$!
}

probe() {
    "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r'
}

# win TITLE: the probe's line for the program's window with that title into $found; with
# two titles alike (the application window and the error box), the first that is not $app.
win() {
    found=$(probe list | grep -F " title=$1" | grep -v "^hwnd=${app:-none} " | head -n 1)
    [ -n "$found" ]
}

# field NAME LINE
field() {
    sed -n "s/^\(.* \)\{0,1\}$1=\([^ ]*\).*/\2/p" <<<"$2"
}

# shown TITLE / hidden TITLE: visible in Wine's eyes, or existing but not visible.
shown() {
    win "$1" && [ "$(field visible "$found")" = 1 ]
}
hidden() {
    win "$1" && [ "$(field visible "$found")" = 0 ]
}
app_state() {
    local line
    line=$(probe list | grep "^hwnd=$app ")
    [ "$(field visible "$line") $(field iconic "$line")" = "$1" ]
}
app_iconic() {
    app_state "1 1"
}
app_normal() {
    app_state "1 0"
}

# The application window as Wine sees it: the program's visible window titled with the
# application title that no one owns. An error box has that title too, and its owner is
# set only as it is shown, so one that is made but not yet shown is passed over. Its id
# goes into $app, its probe line into $app_line.
find_app() {
    local line
    line=$(probe list | grep -F " title=$TITLE" | grep ' owner=0 ' | grep ' visible=1' | head -n 1)
    [ -n "$line" ] || return 1
    app=$(field hwnd "$line")
    app_line=$line
}

# x_of LINE: the X window of a probe line, in decimal as xdotool takes it; fails while Wine
# has made none for it. (By title alone the error box, made early, can pass for it.)
x_of() {
    local x
    x=$(field x "$1")
    [ -n "$x" ] && [ "$x" != 0 ] && echo $((0x$x))
}

# app_has_x: find_app, and the application window's X window into $app_x.
app_has_x() {
    find_app && app_x=$(x_of "$app_line")
}

wait_app() {
    until_ok 30 find_app || fail "no application window \"$TITLE\""
    until_ok 10 app_has_x || fail "the application window has no X window"
}

# app_window_right: zero size at the centre of the 1024x768 screen, visible, a caption with
# system menu and minimise box but no maximise box and no sizing frame.
app_window_right() {
    local style
    find_app || return 1
    style=$((0x$(field style "$app_line")))
    [ "$(field rect "$app_line") $(field visible "$app_line")" = "512,384,0x0 1" ] &&
        ((style & 0x00C00000)) && ((style & 0x00080000)) && ((style & 0x00020000)) &&
        ((!(style & 0x00010000) && !(style & 0x00040000)))
}

check_app() {
    until_ok 10 app_window_right || fail "the application window is not as it should be: $app_line"
}

# owned_by_app TITLE: the program window is owned by the application window.
owned_by_app() {
    win "$1" || fail "no window \"$1\""
    [ "$(field owner "$found")" = "$app" ] ||
        fail "\"$1\" is owned by $(field owner "$found"), not the application window $app"
}

# Under Wine a window takes longer to come on a busy machine than a native one does.
wait_window() {
    until_ok 30 find_viewable "$1" || fail "no window \"$1\" appeared"
}

wait_plate() {
    wait_window "$PLATE"
    plate=$found
    until_ok 30 shown "$PLATE" || fail "the plate is not visible in Wine"
    local size
    size=$(field rect "$found" | cut -d, -f3)
    [ "$size" = 365x132 ] || fail "the plate's outer size is $size, not 365x132"
}

open_about() {
    xdotool mousemove --window "$plate" 60 36 click 1
    wait_window "$ABOUT"
    about=$found
}

# reg_value NAME: "TYPE DATA" of one value as wine reg query shows it; nothing for a value
# that is not there, so that the check says which one is missing.
reg_value() {
    { "$WINE" reg query "$KEY" /v "$1" 2>/dev/null || true; } | tr -d '\r' | iconv -f CP932 -t UTF-8 |
        awk -v n="$1" '$1 == n { $1 = ""; sub(/^ +/, ""); print }' | sed 's/    / /g'
}

# load_rows: the record's rows in their order (NAME|TYPE) into ROWS, from the record itself,
# so that the checks below cover each of its values. Run once the X server is up: the Wine
# session it may start keeps the display it was started with.
ROWS=()
load_rows() {
    local rows
    rows=$("$WINE" "$PLAQO_RECORD" rows 2>/dev/null | tr -d '\r') || fail "$PLAQO_RECORD rows failed"
    [ -n "$rows" ] || fail "$PLAQO_RECORD listed no rows"
    mapfile -t ROWS <<<"$rows"
}

# check_values EXPECTED: every value of the record as wine reg query shows it, against the
# associative array named EXPECTED (a pattern for each name).
check_values() {
    local -n expect=$1
    local row name got
    for row in "${ROWS[@]}"; do
        name=${row%%|*}
        [ -n "${expect[$name]+set}" ] || fail "the check has no value for $name"
        got=$(reg_value "$name")
        # shellcheck disable=SC2053 # a pattern: the bounds Wine gave may be any number
        [[ "$got" == ${expect[$name]} ]] ||
            fail "$name in the registry is \"$got\", not \"${expect[$name]}\""
    done
}

# check_saved NAME: the record as the close stored it: the plate's bounds from Wine, the
# name, the layout's font and colours, both switches off.
check_saved() {
    # shellcheck disable=SC2034 # read through check_values
    local -A saved=([Width]="REG_DWORD 0x16d" [Height]="REG_DWORD 0x84"
        [Top]="REG_DWORD 0x*" [Left]="REG_DWORD 0x*" [Name]="REG_SZ $1"
        [Font]="REG_SZ ＭＳ Ｐゴシック" [FColor]="REG_DWORD 0x8000000f" [FSize]="REG_DWORD 0x30"
        [BColor]="REG_DWORD 0x8000000f" [Tenmetu]="REG_DWORD 0x0" [Memo]="REG_DWORD 0x0")
    check_values saved
}

# seed NAME|TYPE|DATA...: values put into the key before the start (TYPE "-" for what
# reg add makes without /t: a string).
seed() {
    local v name type data
    for v in "$@"; do
        IFS='|' read -r name type data <<<"$v"
        if [ "$type" = - ]; then
            "$WINE" reg add "$KEY" /v "$name" /d "$data" /f >/dev/null 2>&1
        else
            "$WINE" reg add "$KEY" /v "$name" /t "$type" /d "$data" /f >/dev/null 2>&1
        fi || fail "cannot seed $name"
    done
}

# check_record NAME|SHOWN...: some values as wine reg query shows them.
check_record() {
    local w got
    for w in "$@"; do
        got=$(reg_value "${w%%|*}")
        [ "$got" = "${w#*|}" ] || fail "${w%%|*} in the registry is \"$got\", not \"${w#*|}\""
    done
}

# A record unlike the layout in every value (TYPE|DATA), and how wine reg query shows it.
declare -A STORED=([Width]="REG_DWORD|420" [Height]="REG_DWORD|160" [Top]="REG_DWORD|70"
    [Left]="REG_DWORD|90" [Name]="REG_SZ|${NAMES[2]}" [Font]="REG_SZ|ＭＳ ゴシック"
    [FColor]="REG_DWORD|255" [FSize]="REG_DWORD|20" [BColor]="REG_DWORD|16711680"
    [Tenmetu]="REG_DWORD|0" [Memo]="REG_DWORD|1")
declare -A STORED_SHOWN=([Width]="REG_DWORD 0x1a4" [Height]="REG_DWORD 0xa0"
    [Top]="REG_DWORD 0x46" [Left]="REG_DWORD 0x5a" [Name]="REG_SZ ${NAMES[2]}"
    [Font]="REG_SZ ＭＳ ゴシック" [FColor]="REG_DWORD 0xff" [FSize]="REG_DWORD 0x14"
    [BColor]="REG_DWORD 0xff0000" [Tenmetu]="REG_DWORD 0x0" [Memo]="REG_DWORD 0x1")

# seed_stored: every value of the record from STORED.
seed_stored() {
    local row name
    for row in "${ROWS[@]}"; do
        name=${row%%|*}
        [ -n "${STORED[$name]+set}" ] || fail "the stored record has no value for $name"
        seed "$name|${STORED[$name]}"
    done
}

wait_exit_0() {
    until_ok 30 plaqo_ended || fail "the program did not end"
    status=0
    wait "$plaqo_pid" || status=$?
    plaqo_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# The error box: a visible window of the program with the application title that is not
# the application window; it is owned by the application window.
error_box_shown() {
    shown "$TITLE"
}

answer_error_box() {
    local x
    error_box_shown && x=$(x_of "$found") || fail "the error box has no X window"
    activate "$x"
    xdotool key Return
    until_ok 10 not error_box_shown || fail "the error box stayed after Return"
}

not() {
    ! "$@"
}

# processor_ticks: the program's processor time so far, in clock ticks.
processor_ticks() {
    awk '{ print $14 + $15 }' "/proc/$plaqo_pid/stat"
}

scenario_start() {
    prepare
    start_exe
    wait_app
    wait_plate
    check_app
    owned_by_app "$PLATE"
    until_ok 10 is_active "$plate" || fail "the plate was not activated"
    until_ok 10 at_least 500 pixels dark "$plate" 1 1 355 70 || fail "no name drawn on the plate"

    open_about
    owned_by_app "$ABOUT"
    activate "$about"
    xdotool key --clearmodifiers alt+F4
    until_ok 10 not shown "$ABOUT" || fail "About stayed after Alt+F4"

    activate "$plate"
    xdotool key --clearmodifiers alt+F4
    wait_exit_0
    check_saved "${NAMES[0]}"
}

scenario_missing_list() {
    prepare
    rm "$work/run/plaqo.lst"
    start_exe
    wait_app
    until_ok 30 error_box_shown || fail "no error box for the missing list"
    owned_by_app "$TITLE"
    not shown "$PLATE" || fail "the plate is visible before the error box is answered"
    app_normal || fail "no taskbar button while the box is shown"
    answer_error_box
    wait_plate
    activate "$plate"
    xdotool key --clearmodifiers alt+F4
    wait_exit_0
    check_saved "Name"
}

scenario_edit() {
    prepare
    start_exe
    wait_app
    wait_plate
    open_about
    activate "$about"
    xdotool mousemove --window "$about" 220 72 click 1
    until_ok 30 find_viewable_like "plaqo.lst" || fail "Notepad did not open plaqo.lst"
    local notepad=$found

    # The wait sleeps until Notepad ends: two seconds of it cost the plate next to nothing,
    # where a polling wait would take a whole processor.
    local before after start_us
    before=$(processor_ticks)
    start_us=${EPOCHREALTIME/./}
    until_ok 5 passed "$start_us" 2000000
    after=$(processor_ticks)
    ((after - before < 50)) || fail "the plate used $((after - before)) ticks in 2 s of waiting"

    # The reload follows Notepad's end: with the list gone, it reports the missing file then
    # and not before.
    rm "$work/run/plaqo.lst"
    error_box_shown && fail "an error box came before Notepad was closed"
    activate "$notepad"
    xdotool key --clearmodifiers alt+F4
    until_ok 30 error_box_shown || fail "no reload after Notepad was closed"
    answer_error_box
    activate "$plate"
    xdotool key --clearmodifiers alt+F4
    wait_exit_0
}

# find_viewable_like TEXT: a visible window whose title contains TEXT, into $found.
find_viewable_like() {
    local w
    found=""
    for w in $(xdotool search --name "$1" 2>/dev/null); do
        viewable "$w" && found=$w && return 0
    done
    return 1
}

# passed START_US DURATION_US
passed() {
    ((${EPOCHREALTIME/./} - $1 >= $2))
}

scenario_minimise() {
    prepare
    start_exe 7
    wait_app
    until_ok 30 app_iconic || fail "started minimised, the application is not minimised"
    win "$PLATE" && [ "$(field visible "$found")" = 1 ] &&
        fail "the plate is visible while the application is minimised"
    # Restoring the taskbar button shows the plate for the first time.
    xdotool windowactivate "$app_x" 2>/dev/null || true
    wait_plate
    until_ok 10 app_normal || fail "the application stayed minimised"

    # Minimising the plate minimises the application; restoring brings the plate back.
    xdotool windowminimize "$plate"
    until_ok 10 app_iconic || fail "minimising the plate did not minimise the application"
    until_ok 10 hidden "$PLATE" || fail "the plate stayed visible"
    xdotool windowactivate "$app_x" 2>/dev/null || true
    until_ok 10 shown "$PLATE" || fail "restoring the application did not bring the plate back"

    # Close on the taskbar button closes the plate, which saves.
    wmctrl -i -c "$app_x"
    wait_exit_0
    check_saved "${NAMES[0]}"
}

scenario_maximise() {
    prepare
    start_exe 3
    wait_app
    until_ok 30 shown "$PLATE" || fail "started maximised, no plate"
    ((0x$(field style "$found") & 0x01000000)) || fail "the plate is not maximised: $found"
}

scenario_endsession() {
    prepare
    start_exe
    wait_app
    wait_plate
    local answer
    answer=$(probe endsession)
    [ "$answer" = "refused=0" ] || fail "the log-off was answered \"$answer\""
    wait_exit_0
    check_saved "${NAMES[0]}"
}

# Started minimised and ended before the user ever restored it: the plate took in nothing,
# and the stored record stays as it was.
scenario_minimised_close() {
    prepare
    seed_stored
    start_exe 7
    wait_app
    until_ok 30 app_iconic || fail "started minimised, the application is not minimised"
    wmctrl -i -c "$app_x"
    wait_exit_0
    check_values STORED_SHOWN
}

scenario_minimised_endsession() {
    prepare
    seed_stored
    start_exe 7
    wait_app
    until_ok 30 app_iconic || fail "started minimised, the application is not minimised"
    local answer
    answer=$(probe endsession)
    [ "$answer" = "refused=0" ] || fail "the log-off was answered \"$answer\""
    wait_exit_0
    check_values STORED_SHOWN
}

# Width as reg add makes it without /t: the restore stops there; the close repairs Width
# and keeps every value after it.
scenario_damaged_width() {
    prepare
    seed_stored
    seed "Width|-|365"
    start_exe
    wait_app
    until_ok 30 error_box_shown || fail "no error box for the damaged Width"
    answer_error_box
    wait_plate
    activate "$plate"
    xdotool key --clearmodifiers alt+F4
    wait_exit_0
    local -A repaired
    local name
    for name in "${!STORED_SHOWN[@]}"; do repaired[$name]=${STORED_SHOWN[$name]}; done
    repaired[Width]="REG_DWORD 0x16d"
    check_values repaired
}

# A restored name that is not the list's first: About opens with it, and "了解" keeps it.
scenario_owner_box() {
    prepare
    seed_stored
    seed "Width|REG_DWORD|365" "Height|REG_DWORD|132"
    start_exe
    wait_app
    wait_plate
    open_about
    activate "$about"
    xdotool mousemove --window "$about" 133 144 click 1
    until_ok 10 not shown "$ABOUT" || fail "About stayed after 了解"
    activate "$plate"
    xdotool key --clearmodifiers alt+F4
    wait_exit_0
    check_record "Name|REG_SZ ${NAMES[2]}" "Memo|REG_DWORD 0x1"
}

start_x
load_rows
case "$scenario" in
start | missing_list | edit | minimise | maximise | endsession | minimised_close | \
    minimised_endsession | damaged_width | owner_box) "scenario_$scenario" ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "ok: $scenario"
