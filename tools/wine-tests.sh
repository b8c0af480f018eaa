#!/usr/bin/env bash
# Cross-builds the Qt-free core and its tests for Windows with MinGW-w64 and runs every
# test program under Wine, in a fresh prefix and a Japanese locale (so that the A
# functions of the registry and the codec work in code page 932). Fails if any fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_MINGW:-$root/build-mingw}

find_tool() {
    for c in "$@"; do
        if command -v "$c" >/dev/null 2>&1; then command -v "$c"; return 0; fi
        if [ -x "$c" ]; then echo "$c"; return 0; fi
    done
    return 1
}
wine=$(find_tool wine64 /usr/lib/wine/wine64 wine) || {
    echo "wine64 is missing: bash tools/install-deps.sh --extra" >&2
    exit 1
}
wineserver=$(find_tool wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver) || {
    echo "wineserver is missing: bash tools/install-deps.sh --extra" >&2
    exit 1
}
command -v x86_64-w64-mingw32-g++ >/dev/null || {
    echo "MinGW-w64 is missing: bash tools/install-deps.sh --extra" >&2
    exit 1
}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DPLAQO_CORE_ONLY=ON
cmake --build "$build"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/plaqo-wine.XXXXXX")
cleanup() {
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# The first start builds the prefix (about ten seconds); do it once, before any test.
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w

mapfile -t tests < <(find "$build/tests" -name 'tst_*.exe' -type f | sort)
if ((${#tests[@]} == 0)); then
    echo "no test programs were built" >&2
    exit 1
fi

failed=()
skipped=()
for t in "${tests[@]}"; do
    name=$(basename "$t" .exe)
    echo "=== $name (Wine)"
    status=0
    (cd "$(dirname "$t")" && timeout 600 "$wine" "$t") | tr -d '\r' || status=$?
    # 77: every case that ran passed, but some could not run here.
    if ((status == 77)); then
        skipped+=("$name")
    elif ((status != 0)); then
        failed+=("$name")
    fi
done
"$wineserver" -w

echo "=== ${#tests[@]} test programs under Wine, ${#failed[@]} failed${failed:+: ${failed[*]}}," \
    "${#skipped[@]} with skipped cases${skipped:+: ${skipped[*]}}"
((${#failed[@]} == 0))
