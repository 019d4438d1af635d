#!/usr/bin/env bash
# Builds the Windows package twice from one commit, in two folders of different names and depths and
# without ccache, and compares the bytes of the zip, the installer and every file in the zip. Prints the
# sha256 of both packages (the figures the README's users compare) and exits non-zero when any byte differs.
# Takes two full builds of the program (about 10 minutes each on 2 cores), so it is not part of .ci/run.
#
# Usage: tools/reproducible.sh [COMMIT]   (default HEAD; the kit must be unpacked: scripts/windows.sh does it)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
COMMIT="$(git -C "$ROOT" rev-parse "${1:-HEAD}")"
# As scripts/windows.sh takes it in a clone (an archive has no history).
SOURCE_DATE_EPOCH="$(git -C "$ROOT" log -1 --format=%ct "$COMMIT" -- . ':!README.md' ':!docs')"
export SOURCE_DATE_EPOCH
WORK="$(mktemp -d "${TMPDIR:-/tmp}/dustrova-repro.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

sides=("$WORK/one" "$WORK/two/somewhere/else")
for side in "${sides[@]}"; do
    mkdir -p "$side/src"
    git -C "$ROOT" archive "$COMMIT" | tar -x -C "$side/src"
    echo "reproducible: building $COMMIT in $side"
    CCACHE_DISABLE=1 BUILD="$side/build-win" DIST="$side/dist" TARGET=Dustrova "$side/src/scripts/windows.sh" \
        >"$side/build.log" 2>&1 || { tail -20 "$side/build.log"; exit 1; }
done

status=0
for f in Dustrova-1.0-win64.zip Dustrova-1.0-setup.exe; do
    a="${sides[0]}/dist/$f" b="${sides[1]}/dist/$f"
    if cmp -s "$a" "$b"; then echo "same: $f $(sha256sum <"$a" | cut -d' ' -f1)"
    else echo "DIFFERENT: $f"; status=1; fi
done
if ((status)); then
    for side in "${sides[@]}"; do unzip -q "$side/dist/Dustrova-1.0-win64.zip" -d "$side/unzipped"; done
    (cd "${sides[0]}/unzipped" && find . -type f | LC_ALL=C sort) | while read -r f; do
        cmp -s "${sides[0]}/unzipped/$f" "${sides[1]}/unzipped/$f" || echo "  differs: $f"
    done
fi
exit "$status"
