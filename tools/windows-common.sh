# Sourced by the Windows build scripts and .ci/run: where the Qt for MinGW-w64 archive is and
# what it must hash to, and the files of the runnable Windows folder (one list, which the
# build, the zip, the installer and its check all read).

qt_archive_name=qt6.4.2-mingw-w64-posix.tar.xz
qt_archive_sum=c074e5240cd2f9500fa03774bb8caf506c67055d776482529d181e33f7293cfa

# Prints the archive's path: PLAQO_QT_ARCHIVE, else a shared/qt6-mingw folder beside the
# checkout given as $1 (or one or two levels further up). Fails when there is none.
find_qt_archive() {
    local d
    if [ -n "${PLAQO_QT_ARCHIVE:-}" ]; then
        echo "$PLAQO_QT_ARCHIVE"
        return 0
    fi
    for d in "$1/.." "$1/../.." "$1/../../.."; do
        if [ -f "$d/shared/qt6-mingw/$qt_archive_name" ]; then
            echo "$d/shared/qt6-mingw/$qt_archive_name"
            return 0
        fi
    done
    return 1
}

# The runnable folder's files, relative to it, with / between folders.
windows_runtime_files() {
    grep -v '^\s*\(#\|$\)' "$(dirname "${BASH_SOURCE[0]}")/../packaging/windows/runtime-files.txt"
}
