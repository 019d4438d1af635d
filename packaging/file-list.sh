#!/usr/bin/env bash
# Writes the installer's file list for a staged program folder, as NSIS code: what the installer
# writes, file by file; the list of those files it leaves in the folder (so that the next version knows
# what this one wrote); a test whether a name is one of them and whether a folder holds any of them
# already; and what the uninstaller takes away again, the same files and then the folders only if they
# are empty, deepest first. Also the folder's size in KiB for Apps & features.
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
echo "; Writes the installed list, one name a line, into the open file \$0."
echo "!macro DUSTROVA_WRITE_LIST"
for f in "${files[@]}"; do echo "  FileWrite \$0 \"$(win "$f")\$\\r\$\\n\""; done
echo "!macroend"
echo
echo "; \$R1 is 1 when \$R0 (a name inside the folder) is a file this version installs, empty otherwise."
echo "Function dustrova_shipped"
echo "  StrCpy \$R1 1"
for f in "${files[@]}"; do echo "  StrCmp \$R0 \"$(win "$f")\" yes"; done
echo "  StrCpy \$R1 \"\""
echo "  yes:"
echo "FunctionEnd"
echo
echo "; \$R1 is the first file this version installs that the folder \$R0 holds already, empty if none."
echo "Function dustrova_collision"
for f in "${files[@]}"; do
    echo "  StrCpy \$R1 \"$(win "$f")\""
    echo "  IfFileExists \"\$R0\\$(win "$f")\" found"
done
echo "  StrCpy \$R1 \"\""
echo "  found:"
echo "FunctionEnd"
echo
# Each removal only when no folder on its way is a link or junction (un.plain_way, in the installer's script):
# through one it would remove what the link leads to. A folder's own name ends in "\" so it is looked at too.
guarded() { # guarded NAME COMMAND
    echo "  StrCpy \$R0 \"$1\""
    echo "  Call un.plain_way"
    echo "  StrCmp \$R1 1 0 +2"
    echo "  $2"
}
echo "; A file still in use goes at the next restart."
echo "!macro DUSTROVA_UNINSTALL_FILES"
for f in "${files[@]}"; do guarded "$(win "$f")" "Delete /REBOOTOK \"\$INSTDIR\\$(win "$f")\""; done
echo "!macroend"
echo
# Deepest first, so a folder is looked at after everything inside it.
echo "!macro DUSTROVA_UNINSTALL_FOLDERS"
for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
    guarded "$(win "${dirs[i]}")\\" "RMDir \"\$INSTDIR\\$(win "${dirs[i]}")\""
done
echo "!macroend"
echo
echo "; With files left for the restart, their folders go then too, if empty by then."
echo "!macro DUSTROVA_UNINSTALL_FOLDERS_AT_RESTART"
for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
    guarded "$(win "${dirs[i]}")\\" "RMDir /REBOOTOK \"\$INSTDIR\\$(win "${dirs[i]}")\""
done
echo "!macroend"
