#!/usr/bin/env bash
# The Windows build under Wine at the display scales a Windows user picks (the display
# setting's pixels per inch, LogPixels), each in a Wine session of its own, on its own Xvfb
# with openbox:
#
#   scale_wine.sh DIR dpi:N          at N pixels per inch (96, 120, 144, 192): tst_scale.exe
#                                    measures the windows' client areas and controls against
#                                    the layout at that scale; then plaqo.exe starts from a
#                                    stored record and is closed without a move, and the
#                                    record must be stored again byte for byte
#   scale_wine.sh DIR edit_minimised plaqo.exe started minimised (show request 7): "編集"
#                                    starts the editor with the show request of a normal start
#
# DIR is the runnable folder of plaqo.exe (build-windows); its cmake/ tree holds the test
# programs (tools/wine-tests.sh builds them). Each run makes a fresh prefix and removes it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/x11.sh
. "$here/../e2e/x11.sh"

[ $# -eq 2 ] || {
    echo "usage: $0 DIR dpi:N|edit_minimised" >&2
    exit 2
}
dir=$(realpath "$1")
scenario=$2
if [ -z "${WINE:-}" ] || [ -z "${WINESERVER:-}" ]; then
    # shellcheck source=../../tools/find-wine.sh
    . "$here/../../tools/find-wine.sh"
    WINE=$wine WINESERVER=$wineserver
fi
EXE=$dir/plaqo.exe
PROBE=$dir/cmake/tests/wine/winprobe.exe
TST_SCALE=$dir/cmake/tests/tst_scale/tst_scale.exe
STANDIN=$dir/cmake/tests/tst_editwait/editwait-notepad.exe
for f in "$EXE" "$PROBE"; do [ -f "$f" ] || fail "$f is not built"; done
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI

PLATE="名乗板 Ver1.1"
TITLE="名乗板 Ver1.0"
ABOUT="About"
KEY='HKCU\Software\Quillmoor\Plaqo'

cleanup() {
    local pid
    [ -z "${WINEPREFIX:-}" ] || "$WINESERVER" -k 2>/dev/null || true
    for pid in "$plaqo_pid" "$wm_pid" "$xvfb_pid"; do
        [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    done
    for pid in "$plaqo_pid" "$wm_pid" "$xvfb_pid"; do
        [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
    done
    [ -z "$work" ] || rm -rf "$work"
}

winpath() {
    "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'
}

# new_session DPI: a fresh prefix whose display setting is DPI pixels per inch. The setting
# is read as a session starts: the server of the prefix is gone before anything else runs.
new_session() {
    export WINEPREFIX=$work/prefix
    "$WINE" wineboot --init >/dev/null 2>&1 || true
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1 || true
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1 || fail "LogPixels could not be set"
    "$WINESERVER" -w
    mkdir -p "$work/run"
    printf '%s\r\n' "山田 太郎" "佐藤 花子" | iconv -f UTF-8 -t CP932 >"$work/run/plaqo.lst"
}

probe() {
    "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r'
}

# field NAME LINE
field() {
    sed -n "s/^\(.* \)\{0,1\}$1=\([^ ]*\).*/\2/p" <<<"$2"
}

# shown TITLE: the program's window with that title is visible in Wine's eyes; its line
# goes into $found.
shown() {
    found=$(probe list | grep -F " title=$1" | grep ' visible=1' | head -n 1)
    [ -n "$found" ]
}

# x_window TITLE: the X window of the program's visible window with that title, in decimal.
x_window() {
    local x
    shown "$1" || return 1
    x=$(field x "$found")
    [ -n "$x" ] && [ "$x" != 0 ] && echo $((0x$x))
}

wait_x_window() {
    until_ok 60 shown "$1" || fail "no window \"$1\" appeared"
    until_ok 10 x_window "$1" >/dev/null || fail "\"$1\" has no X window"
    found_x=$(x_window "$1")
}

wait_exit_0() {
    until_ok 30 plaqo_ended || fail "the program did not end"
    status=0
    wait "$plaqo_pid" || status=$?
    plaqo_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# record: the stored record as wine reg query lists it, values sorted.
record() {
    "$WINE" reg query "$KEY" 2>/dev/null | tr -d '\r' | iconv -f CP932 -t UTF-8 |
        grep -aE '^ +[A-Za-z]+ +REG_' | LC_ALL=C sort
}

# The layout measured from inside the program's windows, at this scale.
run_layout_test() {
    local dpi=$1 qt_dir winout log status=0
    [ -f "$TST_SCALE" ] || fail "$TST_SCALE is not built"
    qt_dir=$(sed -n 's|^Qt6_DIR:PATH=\(.*\)/lib/cmake/Qt6$|\1|p' "$dir/cmake/CMakeCache.txt")
    winout=$(winpath "$dir")
    printf '[Paths]\nPrefix = %s\nPlugins = %s\nTranslations = translations\n' \
        "${winout//\\//}" "$(winpath "$qt_dir/plugins" | tr '\\' /)" \
        >"$(dirname "$TST_SCALE")/qt.conf"
    log=$work/tst_scale.txt
    (cd "$work/run" && WINEPATH="$winout;$(winpath "$qt_dir/bin")" QT_QPA_PLATFORM=windows \
        PLAQO_EXPECT_SCALE=$(awk -v d="$dpi" 'BEGIN { print d / 96 }') \
        timeout 180 "$WINE" "$TST_SCALE" -o "$(winpath "$log"),txt" >/dev/null 2>&1) || status=$?
    [ ! -f "$log" ] || tr -d '\r' <"$log" | grep -Eav '^(PASS|QDEBUG) ' || true
    ((status == 0)) || fail "tst_scale.exe at $dpi pixels per inch failed (status $status)"
    "$WINE" reg delete 'HKCU\Software\Quillmoor' /f >/dev/null 2>&1 || true
}

# A record a user's first close at 100 % might have left, at a place that is a pixel off
# any multiple of the scales: restored and closed without a move, it is stored again as
# it was.
run_record_check() {
    local dpi=$1 before after
    "$WINE" reg delete 'HKCU\Software\Quillmoor' /f >/dev/null 2>&1 || true
    local v
    for v in Width:420 Height:150 Top:111 Left:113 FColor:0x8000000f FSize:48 \
        BColor:0x8000000f Tenmetu:0 Memo:0; do
        "$WINE" reg add "$KEY" /v "${v%%:*}" /t REG_DWORD /d "${v#*:}" /f >/dev/null 2>&1 ||
            fail "could not store ${v%%:*}"
    done
    "$WINE" reg add "$KEY" /v Name /t REG_SZ /d "山田 太郎" /f >/dev/null 2>&1
    "$WINE" reg add "$KEY" /v Font /t REG_SZ /d "ＭＳ Ｐゴシック" /f >/dev/null 2>&1
    before=$(record)
    (cd "$work/run" && exec "$WINE" "$EXE") >>"$work/plaqo.log" 2>&1 &
    plaqo_pid=$!
    wait_x_window "$PLATE"
    local plate=$found_x
    activate "$plate"
    xdotool key --clearmodifiers alt+F4
    wait_exit_0
    after=$(record)
    [ "$after" = "$before" ] ||
        fail "at $dpi pixels per inch the record changed from
$before
to
$after"
    echo "record unchanged at $dpi pixels per inch:"
    sed 's/^/    /' <<<"$after"
}

scenario_dpi() {
    local dpi=$1
    new_session "$dpi"
    run_layout_test "$dpi"
    run_record_check "$dpi"
}

scenario_edit_minimised() {
    [ -f "$STANDIN" ] || fail "$STANDIN is not built"
    new_session 96
    cp "$STANDIN" "$work/run/notepad.exe"
    mkdir -p "$work/ctl"
    export EDITWAIT_DIR
    EDITWAIT_DIR=$(winpath "$work/ctl")
    (cd "$work/run" && exec "$WINE" "$PROBE" run 7 "$(winpath "$EXE")") >>"$work/plaqo.log" 2>&1 &
    plaqo_pid=$!
    # Only the taskbar entry: restoring it shows the plate.
    wait_x_window "$TITLE"
    xdotool windowactivate "$found_x" 2>/dev/null || true
    wait_x_window "$PLATE"
    local plate=$found_x
    xdotool mousemove --window "$plate" 60 36 click 1
    wait_x_window "$ABOUT"
    local about=$found_x
    activate "$about"
    xdotool mousemove --window "$about" 220 72 click 1
    until_ok 30 compgen -G "$work/ctl/seen.*" >/dev/null || fail "the editor was not started"
    local seen show
    seen=$(compgen -G "$work/ctl/seen.*" | head -n 1)
    until_ok 10 grep -q '^show=' "$seen" || fail "the editor logged no show request"
    show=$(sed -n 's/^show=//p' "$seen" | tr -d '\r')
    [ "$show" = 1 ] || fail "the editor was started with show request $show, not 1 (normal)"
    : >"$work/ctl/go.${seen##*.}"
    activate "$plate"
    xdotool key --clearmodifiers alt+F4
    wait_exit_0
    echo "the editor's show request: $show"
}

start_x
case "$scenario" in
dpi:*) scenario_dpi "${scenario#dpi:}" ;;
edit_minimised) scenario_edit_minimised ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "ok: $scenario"
