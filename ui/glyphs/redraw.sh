#!/bin/sh
# Redraws the embedded pictures and assets/Dustrova.ico from draw_glyphs.cpp (build dir: $BUILD_DIR or build-glyphs).
cd "$(dirname "$0")/../.." && cmake -S . -B "${BUILD_DIR:-build-glyphs}" -G Ninja >/dev/null && ninja -j2 -C "${BUILD_DIR:-build-glyphs}" redraw_glyphs
