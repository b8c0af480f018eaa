#!/usr/bin/env bash
# Runs every test of a build directory. Widget tests run offscreen; the tests of the real
# program start their own Xvfb.
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
unset DISPLAY
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)"
