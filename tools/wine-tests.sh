#!/usr/bin/env bash
# Cross-builds the whole program for Windows (tools/build-windows.sh) with the test programs
# that run under Wine, and runs them in a fresh prefix and a Japanese locale (code page 932
# for the A functions): the core's tests (codec, owner list on CreateFileA, messages, the
# store on the real registry) and the Qt widget tests (the plate, the settings dialog, the
# start-up show requests, the font and colour dialogs, the edit wait with a stand-in for
# Notepad) on the windows platform, real windows on an Xvfb server; then the end-to-end
# scenarios of plaqo.exe on private Xvfb servers with openbox (tests/wine/plate_wine.sh),
# and the display scales, each in a Wine session of its own (tests/wine/scale_wine.sh).
# Every run is bounded in time. Fails if any fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${BUILD_WINDOWS:-$root/build-windows}

# shellcheck source=find-wine.sh
. "$(dirname "$0")/find-wine.sh"
export WINE=$wine WINESERVER=$wineserver

# Not here: the editor's tests (the editor is not shipped for Windows, where "編集" opens
# Notepad), and the store failure tests, which are POSIX programs (the end-to-end
# scenarios check the store of plaqo.exe).
# PLAQO_WINE_TESTS and PLAQO_WINE_SCENARIOS pick fewer, while working on one of them.
read -r -a wine_tests <<<"${PLAQO_WINE_TESTS:-tst_codec tst_fonts tst_messages tst_ownerlist \
tst_registry tst_nameplate tst_settingsdialog tst_startup tst_dialogs tst_editwait}"
# PLAQO_WINE_SCALES picks fewer of the display scale runs (tests/wine/scale_wine.sh).
read -r -a scales <<<"${PLAQO_WINE_SCALES-dpi:96 dpi:120 dpi:144 dpi:192 edit_minimised}"
scale_targets=()
((${#scales[@]} == 0)) || scale_targets=(tst_scale tst_editwait_notepad)
bash "$root/tools/build-windows.sh" winprobe plaqo_record "${wine_tests[@]}" "${scale_targets[@]}"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/plaqo-wine.XXXXXX")
xvfb_pid=""
wm_pid=""
cleanup() {
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

# One X server for the test programs (Qt for Windows has no offscreen platform), there
# before the first Wine process: the desktop of a Wine session keeps the display it was
# started with, and one started without any (by wineboot or winepath, while the server
# lingers) makes every window of the tests fail to be created.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" \
    >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || {
    echo "Xvfb gave no display" >&2
    exit 1
}
export DISPLAY=:$(head -n 1 "$display_file")
rm -f "$display_file"
# A window manager, as every desktop has: without one each activation of a test window
# waits for a focus change that never comes (about two seconds each).
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
    echo "openbox never came up" >&2
    exit 1
}

# The first start builds the prefix (about ten seconds); do it once, before any test. A
# program that crashes ends at once instead of waiting in Wine's crash dialog.
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 || true
"$wineserver" -w

# The test programs find the Qt and run-time DLLs through Wine's PATH (Qt's test library
# is not part of the runnable folder), and Qt's plugins and translations through a qt.conf
# beside each of them: the plugins of the Qt tree, which beside the windows platform hold
# the minimal one (the start-up test's window system without an entry window).
qt_dir=$(sed -n 's|^Qt6_DIR:PATH=\(.*\)/lib/cmake/Qt6$|\1|p' "$out/cmake/CMakeCache.txt")
winpath() {
    "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'
}
winout=$(winpath "$out")
winplugins=$(winpath "$qt_dir/plugins")
export WINEPATH="$winout;$(winpath "$qt_dir/bin")"
tests=()
for t in "${wine_tests[@]}"; do tests+=("$out/cmake/tests/$t/$t.exe"); done
for d in $(printf '%s\n' "${tests[@]}" | xargs -n1 dirname | sort -u); do
    printf '[Paths]\nPrefix = %s\nPlugins = %s\nTranslations = translations\n' \
        "${winout//\\//}" "${winplugins//\\//}" >"$d/qt.conf"
done
export QT_QPA_PLATFORM=windows
# A test function that hangs ends its program with the function named in the log.
export QTEST_FUNCTION_TIMEOUT=120000

failed=()
skipped=()
for t in "${tests[@]}"; do
    name=$(basename "$t" .exe)
    echo "=== $name (Wine)"
    log=$(dirname "$t")/$name-wine.txt
    rm -f "$log"
    status=0
    # Qt tests write their log to a file, named in full since the tests change directory:
    # their standard output does not reach a pipe under Wine. The core's own tests print to
    # standard output.
    if grep -qa "Qt6Test.dll" "$t"; then
        # Each test program starts without the plate's store, as elsewhere in a fresh
        # configuration folder.
        "$wine" reg delete 'HKCU\Software\Quillmoor' /f >/dev/null 2>&1 || true
        (cd "$(dirname "$t")" && timeout 300 "$wine" "$t" -o "$(winpath "$log"),txt" \
            >/dev/null 2>&1) || status=$?
        [ ! -f "$log" ] || tr -d '\r' <"$log" | grep -Eav '^(PASS|QDEBUG|QINFO) ' || true
    else
        (cd "$(dirname "$t")" && timeout 300 "$wine" "$t") | tr -d '\r' || status=$?
    fi
    # 77: every case that ran passed, but some could not run here.
    if ((status == 77)); then
        skipped+=("$name")
    elif ((status != 0)); then
        failed+=("$name")
    fi
done
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true
wait "$wm_pid" "$xvfb_pid" 2>/dev/null || true
wm_pid=""
xvfb_pid=""

# The real program, one scenario after the other: each has its own X server and ends
# every Wine process of the prefix.
export WINPROBE=$out/cmake/tests/wine/winprobe.exe
export PLAQO_RECORD=$out/cmake/tests/tst_storage/plaqo_record.exe
read -r -a scenarios <<<"${PLAQO_WINE_SCENARIOS-start missing_list edit minimise maximise endsession minimised_close minimised_endsession damaged_width owner_box}"
for s in "${scenarios[@]}"; do
    echo "=== plaqo.exe $s (Wine)"
    if ! timeout 240 bash "$root/tests/wine/plate_wine.sh" "$out" "$s"; then
        failed+=("plaqo.exe-$s")
    fi
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
done

# The display scales: each run makes a Wine session of its own at that scale.
for s in "${scales[@]}"; do
    echo "=== scale $s (Wine)"
    if ! timeout 300 bash "$root/tests/wine/scale_wine.sh" "$out" "$s"; then
        failed+=("scale-$s")
    fi
done

total=$((${#tests[@]} + ${#scenarios[@]} + ${#scales[@]}))
echo "=== $total runs under Wine, ${#failed[@]} failed${failed:+: ${failed[*]}}," \
    "${#skipped[@]} with skipped cases${skipped:+: ${skipped[*]}}"
((${#failed[@]} == 0))
