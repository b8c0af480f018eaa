#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows against Qt for MinGW-w64 and lays out
# build-windows/ as a folder that runs as it is (under Wine, or copied to Windows):
# plaqo.exe, the Qt and MinGW run-time DLLs, the windows platform and style plugins, Qt's
# Japanese translation and a qt.conf that points Qt at them. (plaqo-editor stands in for
# Notepad elsewhere; Windows has Notepad, so it is not part of the folder.)
#
# Qt comes from, in this order: PLAQO_QT_MINGW (an unpacked Qt), build-windows/qt6-mingw
# (unpacked before), the archive qt6.4.2-mingw-w64-posix.tar.xz in a shared/qt6-mingw
# folder beside the checkout (or PLAQO_QT_ARCHIVE), and last tools/build-qt-mingw.sh,
# which builds the same Qt from Debian's source package (about an hour).
#
# Usage: build-windows.sh [TARGET...]   (further CMake targets to build beside plaqo)
set -euo pipefail
# shellcheck source=windows-common.sh
. "$(dirname "$0")/windows-common.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
out=${BUILD_WINDOWS:-$root/build-windows}
cmake_dir=$out/cmake

command -v x86_64-w64-mingw32-g++-posix >/dev/null || {
    echo "MinGW-w64 is missing: bash tools/install-deps.sh --windows" >&2
    exit 1
}
mkdir -p "$out"
# One build of a tree at a time: `make -j test-windows package-windows` runs this twice.
exec 9>"$out/.build.lock"
flock 9


if [ -n "${PLAQO_QT_MINGW:-}" ]; then
    qt=$PLAQO_QT_MINGW
elif [ -f "$out/qt6-mingw/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    qt=$out/qt6-mingw
elif archive=$(find_qt_archive "$root"); then
    echo "unpacking $archive"
    if [ -z "${PLAQO_QT_ARCHIVE:-}" ]; then
        echo "$qt_archive_sum  $archive" | sha256sum --check --quiet
    fi
    rm -rf "$out/qt6-mingw.part" && mkdir "$out/qt6-mingw.part"
    tar -xJf "$archive" -C "$out/qt6-mingw.part"
    mv "$out/qt6-mingw.part/qt6-mingw" "$out/qt6-mingw" && rmdir "$out/qt6-mingw.part"
    qt=$out/qt6-mingw
else
    echo "no Qt for MinGW-w64 at hand: building it from Debian's source (about an hour)"
    bash "$root/tools/build-qt-mingw.sh" "$out/qt6-mingw" "$out/qt-src"
    qt=$out/qt6-mingw
fi
[ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || {
    echo "$qt holds no Qt for MinGW-w64" >&2
    exit 1
}

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [ ! -f "$cmake_dir/build.ninja" ]; then
    cmake -S "$root" -B "$cmake_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${launcher[@]}"
fi
cmake --build "$cmake_dir" --target plaqo "$@"

# The runnable folder.
install -m 644 "$cmake_dir/src/plaqo.exe" "$out/"
for dll in Qt6Core Qt6Gui Qt6Widgets; do install -m 644 "$qt/bin/$dll.dll" "$out/"; done
mkdir -p "$out/platforms" "$out/styles" "$out/translations"
install -m 644 "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
install -m 644 "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
install -m 644 "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$out/"
# Debian ships the MinGW run time with its symbols, and Qt for MinGW carries its DWARF
# sections: a user needs none of them (a third of each Qt DLL).
x86_64-w64-mingw32-strip --strip-unneeded "$out/libstdc++-6.dll" "$out/libgcc_s_seh-1.dll" \
    "$out/libwinpthread-1.dll" "$out"/Qt6*.dll "$out/platforms/qwindows.dll" \
    "$out/styles/qwindowsvistastyle.dll"
qm=/usr/share/qt6/translations/qtbase_ja.qm
if [ -f "$qm" ]; then
    install -m 644 "$qm" "$out/translations/"
else
    echo "warning: $qm is missing (qt6-translations-l10n): Qt's own texts stay English" >&2
fi
# Without it Qt looks for its plugins and translations where it was installed.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$out/qt.conf"
while read -r f; do
    [ -f "$out/$f" ] || {
        echo "the runnable folder lacks $f (packaging/windows/runtime-files.txt)" >&2
        exit 1
    }
done < <(windows_runtime_files)
echo "built $out/plaqo.exe"
