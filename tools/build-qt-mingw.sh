#!/usr/bin/env bash
# Builds the Qt that the Windows build needs, where no ready one is at hand: Qt 6.4.2 qtbase
# (Core, Gui, Widgets, Test, the windows and minimal platform plugins, the windowsvista
# style, the ico and gif image plugins) for x86_64 Windows with MinGW-w64 in the posix
# thread model, from Debian 12's own qt6-base source package, installed into PREFIX.
# The host tools (moc, rcc, uic) are Debian's qt6-base-dev-tools of the same version.
# Slow: about an hour on two cores.
# Usage: build-qt-mingw.sh PREFIX [WORKDIR]
set -euo pipefail
prefix=${1:?usage: build-qt-mingw.sh PREFIX [WORKDIR]}
work=${2:-$(mktemp -d)}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$prefix" "$work"
prefix=$(cd "$prefix" && pwd)
cd "$work"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
need=(g++-mingw-w64-x86-64 cmake ninja-build qt6-base-dev qt6-base-dev-tools xz-utils dpkg-dev)
missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's source archive: add the deb-src entry of the archive this machine already uses.
if [ -z "$(apt-cache showsrc qt6-base 2>/dev/null)" ]; then
    sed -n '/^Types: deb$/,/^$/p' /etc/apt/sources.list.d/debian.sources | head -n 6 |
        sed 's/^Types: deb$/Types: deb-src/; s/^Suites: .*/Suites: bookworm/' |
        $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    $SUDO apt-get update -qq
fi
[ -f qt6-base_6.4.2+dfsg.orig.tar.xz ] || apt-get source --download-only qt6-base
[ -d qtbase-everywhere-src-6.4.2 ] || tar -xJf qt6-base_6.4.2+dfsg.orig.tar.xz
src=$work/qtbase-everywhere-src-6.4.2

# Debian's source leaves out the WinTab header (tablet input): the Windows plugins are
# built without tablet support. With OpenGL off, 6.4.2 still reaches for the dynamic-GL
# context in qwindowswindow.cpp: that branch goes as well. The Direct2D platform plugin
# compiles the Windows plugin's sources a second time and is not needed.
p=$src/src/plugins/platforms
sed -i 's/QT_CONFIG(tabletevent)/0 \/* no WinTab header in this source *\//' \
    $p/windows/qwindowscontext.cpp $p/windows/qwindowspointerhandler.cpp $p/windows/qwindowspointerhandler.h
sed -i 's/CONDITION QT_FEATURE_tabletevent/CONDITION OFF/' $p/windows/CMakeLists.txt $p/direct2d/CMakeLists.txt
sed -i 's/QT_CONFIG(dynamicgl)/0 \/* no OpenGL in this build *\//' $p/windows/qwindowswindow.cpp
sed -i 's/^if(QT_FEATURE_direct2d1_1 AND QT_FEATURE_directwrite)/if(FALSE)/' $p/CMakeLists.txt

cmake -S "$src" -B build -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_testlib=ON -DFEATURE_icu=OFF -DFEATURE_freetype=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_gif=ON -DFEATURE_png=ON -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
cmake --build build --parallel "$(nproc)"
cmake --install build
