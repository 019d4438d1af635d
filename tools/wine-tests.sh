#!/usr/bin/env bash
# Cross-builds the Qt-free tests (platform layer, and the engine when it builds for Windows) with
# MinGW-w64 and runs them under Wine in a throw-away prefix, without any display.
#
# Usage: tools/wine-tests.sh [build-dir [test-target...]]
#   build-dir defaults to build-mingw in the source tree; the targets default to platform_tests and,
#   when it is defined, junk_tests. A target that fails to build or to pass fails the run. (The Windows
#   walker benchmark runs with the whole Windows build: tools/wine-qt-tests.sh.)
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

phase "configuring $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release -DDUSTROVA_ENGINE_ONLY=ON >/dev/null

targets=("${@:2}")
if ((${#targets[@]} == 0)); then
    targets=(platform_tests)
    if ninja -C "$BUILD" -t targets all | grep -x 'junk_tests: phony' >/dev/null; then
        targets+=(junk_tests)
    else
        echo "wine-tests: junk_tests is not defined; running platform_tests only"
    fi
fi
phase "building ${targets[*]}"
ninja -C "$BUILD" -j "$JOBS" "${targets[@]}"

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

echo
echo "wine-tests: summary"
printf '  %s\n' "${summary[@]}"
echo "wine-tests: done in $((SECONDS - started)) s"
exit "$status"
