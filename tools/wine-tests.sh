#!/usr/bin/env bash
# Cross-builds the Qt-free tests (platform layer, and the engine when it builds for Windows) with
# MinGW-w64 and runs them under Wine in a throw-away prefix, without any display.
#
# Usage: tools/wine-tests.sh [build-dir [test-target...]]
#   build-dir defaults to build-mingw in the source tree; the targets default to platform_tests and,
#   when it is defined, junk_tests. A target that fails to build or to pass fails the run. With the
#   default targets the Windows walker benchmark (walk_win_bench) is built and run too; its figures
#   are printed, never judged.
# Environment: JOBS (default 2), WINE (default /usr/lib/wine/wine64).
set -euo pipefail

APT_LINE="apt-get install -y cmake ninja-build googletest g++-mingw-w64-x86-64 wine64"
echo "wine-tests: needs the Debian 12 packages of: $APT_LINE"

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${1:-$ROOT/build-mingw}")"
JOBS="${JOBS:-2}"
WINE="${WINE:-/usr/lib/wine/wine64}"
WINESERVER="$(dirname "$WINE")/wineserver"
[[ -x "$WINESERVER" ]] || WINESERVER="$(command -v wineserver || true)"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"

missing=()
for tool in cmake ninja x86_64-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -x "$WINE" ]] || missing+=("$WINE")
[[ -n "$WINESERVER" ]] || missing+=(wineserver)
[[ -f /usr/src/googletest/CMakeLists.txt ]] || missing+=(/usr/src/googletest)
if ((${#missing[@]})); then
    echo "wine-tests: missing ${missing[*]}; install with: $APT_LINE" >&2
    exit 2
fi

started=$SECONDS
phase() { echo "wine-tests: $1 ($((SECONDS - started)) s so far)"; }

# GoogleTest for MinGW, built once per build folder from the sources Debian ships.
GTEST_PREFIX="$BUILD/googletest-mingw/install"
if [[ ! -f "$GTEST_PREFIX/lib/cmake/GTest/GTestConfig.cmake" ]]; then
    phase "building GoogleTest for Windows"
    cmake -S /usr/src/googletest -B "$BUILD/googletest-mingw/build" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
        -DCMAKE_INSTALL_PREFIX="$GTEST_PREFIX" >/dev/null
    ninja -C "$BUILD/googletest-mingw/build" -j "$JOBS" install >/dev/null
fi

phase "configuring $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DDUSTROVA_ENGINE_ONLY=ON \
    -DGTest_DIR="$GTEST_PREFIX/lib/cmake/GTest" >/dev/null

targets=("${@:2}")
if ((${#targets[@]} == 0)); then
    targets=(platform_tests)
    if ninja -C "$BUILD" -t targets all | grep -x 'junk_tests: phony' >/dev/null; then
        targets+=(junk_tests)
    else
        echo "wine-tests: junk_tests is not defined; running platform_tests only"
    fi
fi
bench=""
if ((${#@} < 2)) && ninja -C "$BUILD" -t targets all | grep -x 'walk_win_bench: phony' >/dev/null; then
    bench=walk_win_bench
fi
phase "building ${targets[*]} $bench"
ninja -C "$BUILD" -j "$JOBS" "${targets[@]}" $bench

# A private prefix: nothing of the user's own Wine set-up is read or changed.
PREFIX="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-wine.XXXXXX")"
cleanup() {
    WINEPREFIX="$PREFIX" "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$PREFIX"
}
trap cleanup EXIT
export WINEPREFIX="$PREFIX" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko download prompts; the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

phase "creating the Wine prefix"
"$WINE" wineboot -i >/dev/null 2>&1
# Wine's null graphics driver gives real windows (styles, regions, icons, minimize) with no X
# server; the server is restarted so the desktop comes up with it.
"$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true

summary=()
status=0
for target in "${targets[@]}"; do
    exe="$(find "$BUILD/tests" -name "$target.exe" -print -quit)"
    phase "running $target under Wine"
    log="$PREFIX/$target.log"
    set +e
    "$WINE" "$exe" --gtest_color=no 2>&1 | tr -d '\r' | tee "$log"
    rc=${PIPESTATUS[0]}
    set -e
    ran="$(grep -E '^\[==========\] [0-9]+ tests? from' "$log" | tail -1 | sed 's/^\[==========\] //')"
    if ((rc == 0)); then
        summary+=("PASSED  $target: ${ran:-no tests ran}")
    else
        status=1
        summary+=("FAILED  $target (exit $rc): ${ran:-did not finish}")
        while read -r line; do summary+=("        $line"); done < <(grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+$' "$log" | sort -u)
    fi
done

if [[ -n "$bench" ]]; then
    phase "running $bench under Wine"
    set +e
    "$WINE" "$(find "$BUILD/tests" -name "$bench.exe" -print -quit)" 20 100 5 2>&1 | tr -d '\r' | tee "$PREFIX/$bench.log"
    rc=${PIPESTATUS[0]}
    set -e
    ratio="$(grep -E '^speed ratio' "$PREFIX/$bench.log" | sed 's/.*: *//')"
    summary+=("BENCH   $bench (exit $rc): path-based / handle-relative measuring ${ratio:-not measured}")
fi

echo
echo "wine-tests: summary"
printf '  %s\n' "${summary[@]}"
echo "wine-tests: done in $((SECONDS - started)) s"
exit "$status"
