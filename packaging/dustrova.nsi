; The Dustrova installer: per machine into a folder of its own below Program Files, a Start-menu
; shortcut, and an uninstaller listed in Apps & features that removes exactly the files the installer
; wrote. Indonesian, like the program. 64-bit stubs only: Debian's wine64 runs no 32-bit program.
;
; makensis -DSTAGE=<folder made by cmake --install> -DFILES=<its list from packaging/file-list.sh>
;          -DOUTFILE=<setup.exe> packaging/dustrova.nsi

Unicode true
Target amd64-unicode
; zlib: LZMA takes minutes on a 2-core build machine for a megabyte or two less.
SetCompressor zlib
; The same files give the same installer: no file times are stored.
SetDateSave off

!ifndef STAGE
  !error "STAGE (the installed program folder) is not defined"
!endif
!ifndef FILES
  !error "FILES (the list made by packaging/file-list.sh) is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Dustrova-1.0-setup.exe"
!endif
!include "${FILES}"
!include "MUI2.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Dustrova"
!define VERSION "1.0"
!define PUBLISHER "The Dustrova developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dustrova"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Exit status of a refused folder.
!define REFUSED 2

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An upgrade goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true
ShowInstDetails nevershow
ShowUninstDetails nevershow


!define MUI_ICON "${STAGE}\Dustrova.ico"
!define MUI_UNICON "${STAGE}\Dustrova.ico"
!define MUI_ABORTWARNING
!define MUI_DIRECTORYPAGE_TEXT_TOP "Dustrova dipasang ke folder baru di bawah $PROGRAMFILES64, atau ke folder tempat Dustrova sudah terpasang. Folder lain tidak diterima."
!define MUI_FINISHPAGE_RUN "$INSTDIR\Dustrova.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Indonesian"

VIProductVersion "1.0.0.0"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

Var previous ; the folder of the install that is there already, or empty

; Whether $INSTDIR may take Dustrova: a folder below Program Files (never Program Files itself) that is
; new or empty, or the one that holds the installed Dustrova. With an install there already, only its
; folder. Leaves "" in $R9 when it may, a reason otherwise, and the folder's full path in $R8.
Function check_folder
  Push $0
  Push $1
  Push $2
  StrCpy $R9 ""
  ; ".." and "." parts are resolved before the text is compared. NSIS's own GetFullPathName answers
  ; nothing for a folder that does not exist yet, so the system's is called.
  System::Call 'kernel32::GetFullPathNameW(w "$INSTDIR", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
  IntCmp $1 0 0 +2 +2
    StrCpy $0 ""
  StrCpy $R8 $0
  StrCmp $0 "" 0 +3
    StrCpy $R9 "not a folder"
    Goto done
  StrLen $1 "$PROGRAMFILES64\"
  StrCpy $2 $0 $1
  StrCmp $2 "$PROGRAMFILES64\" +3
    StrCpy $R9 "not below $PROGRAMFILES64"
    Goto done
  StrCpy $2 $0 "" $1
  StrCmp $2 "" 0 +3
    StrCpy $R9 "Program Files itself"
    Goto done
  StrCmp $previous "" fresh
    StrCmp $0 $previous done
    StrCpy $R9 "Dustrova is installed in $previous"
    Goto done
  fresh:
  IfFileExists "$0\*.*" folder 0
    IfFileExists "$0" 0 done
    StrCpy $R9 "a file"
    Goto done
  folder:
  ; A folder holding this program's own uninstaller and program is an earlier install.
  IfFileExists "$0\Uninstall.exe" 0 +2
    IfFileExists "$0\Dustrova.exe" done
  FindFirst $1 $2 "$0\*.*"
  next:
    StrCmp $2 "" empty
    StrCmp $2 "." more
    StrCmp $2 ".." more
    StrCpy $R9 "holds other files"
    Goto found
  more:
    FindNext $1 $2
    Goto next
  found:
  empty:
  FindClose $1
  done:
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Asks a running Dustrova to close and waits (at most 15 s) until its program file can be replaced.
Function close_running
  Push $0
  Push $1
  StrCpy $1 0
  window:
    FindWindow $0 "" "${PRODUCT}"
    IntCmp $0 0 files
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    Sleep 200
    IntOp $1 $1 + 1
    IntCmp $1 75 files window files
  files:
  StrCpy $1 0
  file:
  IfFileExists "$INSTDIR\Dustrova.exe" 0 done
  ClearErrors
  FileOpen $0 "$INSTDIR\Dustrova.exe" a
  IfErrors 0 closed
    Sleep 200
    IntOp $1 $1 + 1
    IntCmp $1 75 done file done
  closed:
  FileClose $0
  done:
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ReadRegStr $previous HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $previous "" +5
    System::Call 'kernel32::GetFullPathNameW(w "$previous", i ${NSIS_MAX_STRLEN}, w .s, p 0) i .r1'
    Pop $previous
    IfFileExists "$previous\Dustrova.exe" +2
      StrCpy $previous ""
  ; A silent install shows no folder page: a refused folder ends it here, before anything is written.
  IfSilent 0 checked
    Call check_folder
    StrCmp $R9 "" checked
    SetErrorLevel ${REFUSED}
    Abort
  checked:
FunctionEnd

Function .onVerifyInstDir
  Call check_folder
  StrCmp $R9 "" +2
    Abort
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Dustrova"
  Call check_folder
  StrCmp $R9 "" +3
    SetErrorLevel ${REFUSED}
    Abort "$INSTDIR: $R9"
  StrCpy $INSTDIR $R8
  Call close_running

  !insertmacro DUSTROVA_INSTALL_FILES
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Dustrova.exe" "" "$INSTDIR\Dustrova.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Dustrova.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${DUSTROVA_SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; The Run value of the user uninstalling, and only when it starts this copy (as the settings card
  ; writes it, with --tray, or as it did before): another copy's value, or another user's, is theirs.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT}"
  StrCmp $0 '"$INSTDIR\Dustrova.exe"' +2 0
  StrCmp $0 '"$INSTDIR\Dustrova.exe" --tray' 0 +2
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Exactly the files the installer wrote; a folder goes only once it is empty.
  !insertmacro DUSTROVA_UNINSTALL_FILES
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; ---- The console form's Event Log source: each console clean writes one event to the Application log
; under "Dustrova", whose message table is in the program itself ----
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\Dustrova"
Section "-Event Log source"
  WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\Dustrova.exe"
  WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7
SectionEnd

Section "-un.Event Log source"
  DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"
SectionEnd
; ---- end of the Event Log source ----
