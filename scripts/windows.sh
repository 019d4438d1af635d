#!/usr/bin/env bash
# Builds Dustrova for Windows (64-bit, MinGW-w64 and the prebuilt Qt kit) and writes the portable zip
# and the installer: dist/Dustrova-1.0-win64.zip and dist/Dustrova-1.0-setup.exe. Safe to run again.
#
# Environment:
#   DUSTROVA_QT_KIT_TARBALL  the kit (default ../shared/toolchains/qt6-6.4.2-mingw-w64-x86_64.tar.xz
#                            beside the repository)
#   DUSTROVA_CACHE           where the kit is extracted once (default ${XDG_CACHE_HOME:-~/.cache}/dustrova)
#   BUILD                    the build folder (default build-win)
#   JOBS                     parallel compile jobs (default 2)
#   TARGET                   targets to build before packing (default all: the program and every test program)
#   DIST                     where the zip and the installer go (default dist)
#   SOURCE_DATE_EPOCH        the time stamp of every packed file (default: the commit's time, below; a shallow
#                            clone cannot tell it, and the script says so)
# Two runs on one commit give the same bytes in any two folders (tests/e2e/test_reproducible.py checks it).
# Prints the kit's folder and the build folder on its last lines.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

KIT_NAME=qt6-6.4.2-mingw-w64-x86_64
KIT_SHA256=8c2c07785257f97d59759cd55647e5b784f23d11da5edab5c5054729acef07a9
TARBALL="${DUSTROVA_QT_KIT_TARBALL:-$ROOT/../shared/toolchains/$KIT_NAME.tar.xz}"
CACHE="${DUSTROVA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/dustrova}"
KIT="$CACHE/$KIT_NAME"
BUILD="$(realpath -m "${BUILD:-$ROOT/build-win}")"
JOBS="${JOBS:-2}"
TARGET="${TARGET:-all}"
DIST="$(realpath -m "${DIST:-$ROOT/dist}")"
VERSION=1.0
# Every time written into a shipped file comes from the commit, never from the clock: the last commit that
# changed something other than the README and its pictures, so the README can name the packages' sha256.
# A shallow clone (git clone --depth N) cannot always tell that commit: its oldest commits look as if they
# added every file. When the commit found is one of those, its time is not the one a whole clone finds, and
# the packages' bytes differ from the README's: that is said, not hidden.
shallow=""
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
    last="$(git -C "$ROOT" log -1 --format=%H -- . ':!README.md' ':!docs' 2>/dev/null || true)"
    boundary="$(git -C "$ROOT" rev-parse --git-path shallow 2>/dev/null || true)"
    if [[ -n "$last" && -n "$boundary" ]] && grep -qx "$last" "$ROOT/$boundary" "$boundary" 2>/dev/null; then
        shallow="windows: this shallow clone's history does not reach the last commit that changed the program, so
windows: the packages carry another commit's time and their sha256 cannot match the README's. For the same
windows: bytes, fetch the whole history (git fetch --unshallow) or set SOURCE_DATE_EPOCH to that commit's time."
    fi
fi
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct -- . ':!README.md' ':!docs' 2>/dev/null || echo 0)}"
export SOURCE_DATE_EPOCH

started=$SECONDS
step() { echo "windows: $1 ($((SECONDS - started)) s so far)"; }
[[ -z "$shallow" ]] || echo "$shallow" >&2

step "packages"
scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools \
    nsis zip wine64 xz-utils

# The kit is unpacked once, into a side folder renamed when complete, so a present kit is a whole one.
if [[ ! -f "$KIT/lib/cmake/Qt6/qt.toolchain.cmake" ]]; then
    step "extracting the Qt kit into $CACHE"
    [[ -f "$TARBALL" ]] || { echo "windows: no Qt kit at $TARBALL (set DUSTROVA_QT_KIT_TARBALL)" >&2; exit 2; }
    echo "$KIT_SHA256  $TARBALL" | sha256sum -c --quiet - || { echo "windows: $TARBALL fails its sha256" >&2; exit 2; }
    mkdir -p "$CACHE"
    rm -rf "$KIT" "$KIT.part"
    mkdir "$KIT.part"
    tar -xJf "$TARBALL" -C "$KIT.part"
    # The tarball holds the kit's folder itself.
    if [[ -d "$KIT.part/$KIT_NAME" ]]; then
        mv "$KIT.part/$KIT_NAME" "$KIT"
        rmdir "$KIT.part"
    else
        mv "$KIT.part" "$KIT"
    fi
else
    step "reusing the Qt kit in $KIT"
fi

step "configuring $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja --log-level=WARNING -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$KIT/lib/cmake/Qt6/qt.toolchain.cmake" >/dev/null

step "building"
read -ra targets <<<"$TARGET"
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"

step "staging the portable folder"
STAGE="$BUILD/stage/Dustrova-$VERSION-win64"
rm -rf "$BUILD/stage"
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null
x86_64-w64-mingw32-strip --strip-unneeded "$STAGE/Dustrova.exe" "$STAGE/Dustrova.com"

# Both programs carry the icon (RT_ICON 3, RT_GROUP_ICON 14) and the version information (RT_VERSION 16)
# that Explorer shows: with extensions hidden, both are "Dustrova".
for f in Dustrova.exe Dustrova.com; do
    types="$(x86_64-w64-mingw32-objdump -p "$STAGE/$f" | sed -n 's/^[0-9a-f]*   Entry: ID: 0x0*\([0-9a-f]*\),.*/\1/p' | tr '\n' ' ')"
    for t in 3 e 10; do
        [[ " $types" == *" $t "* ]] || { echo "windows: $f lacks resource type 0x$t (has: $types)" >&2; exit 1; }
    done
done

# Every DLL the program and its plugins import is either in the folder or part of Windows.
missing=()
while read -r dll; do
    [[ -f "$STAGE/$dll" ]] && continue
    case "${dll,,}" in
    qt6*.dll | libgcc* | libstdc++* | libwinpthread*) missing+=("$dll") ;;
    esac
done < <(for f in "$STAGE"/*.exe "$STAGE"/*.dll "$STAGE"/*/*.dll; do
    x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'
done | sort -u)
((${#missing[@]} == 0)) || { echo "windows: the portable folder lacks ${missing[*]}" >&2; exit 1; }

# The folder's read-me names everything at its top, so it never leaves a file unexplained.
for entry in "$STAGE"/*; do
    grep -qF "$(basename "$entry")" "$STAGE/BACA-SAYA.txt" ||
        { echo "windows: BACA-SAYA.txt does not name $(basename "$entry")" >&2; exit 1; }
done

# Same inputs, same zip: the commit's time on every file (in UTC, as the zip's DOS times are local), sorted
# names, fixed modes, no extra attributes.
step "writing $DIST/Dustrova-$VERSION-win64.zip"
mkdir -p "$DIST"
ZIP="$DIST/Dustrova-$VERSION-win64.zip"
SETUP="$DIST/Dustrova-$VERSION-setup.exe"
rm -f "$ZIP" "$SETUP"
find "$STAGE" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$STAGE" -exec touch -h -d @"$SOURCE_DATE_EPOCH" {} +
(cd "$BUILD/stage" && find "Dustrova-$VERSION-win64" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$ZIP" -@)

# The installer writes exactly the staged files, and its uninstaller takes exactly those away again.
step "writing $SETUP"
"$ROOT/packaging/file-list.sh" "$STAGE" >"$BUILD/stage/files.nsh"
makensis -V2 -INPUTCHARSET UTF8 -DSTAGE="$STAGE" -DFILES="$BUILD/stage/files.nsh" -DOUTFILE="$SETUP" \
    "$ROOT/packaging/dustrova.nsi"

step "done"
ls -l "$ZIP" "$SETUP"
(cd "$DIST" && sha256sum "$(basename "$ZIP")" "$(basename "$SETUP")")
[[ -z "$shallow" ]] || echo "$shallow" >&2
echo "windows: Qt kit $KIT"
echo "windows: build $BUILD"
