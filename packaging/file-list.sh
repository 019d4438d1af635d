#!/usr/bin/env bash
# Writes the installer's file list for a staged program folder, as NSIS macros: what the installer
# writes, file by file, and what the uninstaller takes away again, the same files and then the
# folders only if they are empty, deepest first. Also the folder's size in KiB for Apps & features.
#
# Usage: packaging/file-list.sh STAGE > files.nsh   (STAGE: the folder cmake --install made)
set -euo pipefail
STAGE="$1"
cd "$STAGE"
export LC_ALL=C

win() { printf '%s' "$1" | tr / '\\'; }

mapfile -t files < <(find . -type f -printf '%P\n' | sort)
mapfile -t dirs < <(find . -mindepth 1 -type d -printf '%P\n' | sort)
bytes=0
for f in "${files[@]}"; do bytes=$((bytes + $(stat -c %s "$f"))); done

echo "; Made by packaging/file-list.sh from the staged program folder; do not edit."
echo "!define DUSTROVA_SIZE_KB $(((bytes + 1023) / 1024))"
echo
echo "!macro DUSTROVA_INSTALL_FILES"
current="-"
for f in "${files[@]}"; do
    dir="$(dirname "$f")"
    [[ "$dir" == . ]] && dir=""
    if [[ "$dir" != "$current" ]]; then
        echo "  SetOutPath \"\$INSTDIR${dir:+\\$(win "$dir")}\""
        current="$dir"
    fi
    echo "  File \"\${STAGE}\\$(win "$f")\""
done
echo "  SetOutPath \"\$INSTDIR\""
echo "!macroend"
echo
echo "!macro DUSTROVA_UNINSTALL_FILES"
for f in "${files[@]}"; do echo "  Delete \"\$INSTDIR\\$(win "$f")\""; done
# Deepest first, so a folder is looked at after everything inside it.
for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do echo "  RMDir \"\$INSTDIR\\$(win "${dirs[i]}")\""; done
echo "!macroend"
