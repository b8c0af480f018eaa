# Sourced by the scripts that run Wine: sets wine and wineserver to Debian's wine64
# programs, which are not always on PATH (/usr/lib/wine), or ends the script saying so.
find_tool() {
    for c in "$@"; do
        if command -v "$c" >/dev/null 2>&1; then command -v "$c"; return 0; fi
        if [ -x "$c" ]; then echo "$c"; return 0; fi
    done
    return 1
}
wine=$(find_tool wine64 /usr/lib/wine/wine64 wine) || {
    echo "wine64 is missing: bash tools/install-deps.sh --windows" >&2
    exit 1
}
wineserver=$(find_tool wineserver /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver) || {
    echo "wineserver is missing: bash tools/install-deps.sh --windows" >&2
    exit 1
}
