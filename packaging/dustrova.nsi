; The Dustrova installer: per machine into a folder below Program Files, a Start-menu shortcut, and an
; uninstaller listed in Apps & features that removes exactly the files the installer wrote. Indonesian,
; like the program. 64-bit stubs only: Debian's wine64 runs no 32-bit program.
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
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
; The installed list the installer leaves in the folder: what the next version takes away if it no longer ships it.
!define LIST "installed-files.txt"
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
BrandingText "${PRODUCT} ${VERSION}"

Var previous    ; the folder of the install that is there already, or empty
Var welcome     ; the welcome page's text: a new install or an upgrade
Var reason      ; the folder page's line that says why a folder is refused
Var un_title    ; the uninstaller's closing words: all gone, or the rest at the restart
Var un_text

!define MUI_ICON "${STAGE}\Dustrova.ico"
!define MUI_UNICON "${STAGE}\Dustrova.ico"
; The welcome and finish pages' picture, in the window's colours (packaging/draw-side-picture.sh draws it).
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\side.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\side.bmp"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "$welcome"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW welcome_show
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE welcome_leave
!insertmacro MUI_PAGE_WELCOME
!define MUI_DIRECTORYPAGE_TEXT_TOP "Dustrova dipasang ke folder di bawah $PROGRAMFILES64: folder baru atau kosong, folder tempat Dustrova sudah terpasang, atau folder yang tidak berisi satu pun berkas yang akan ditulis Dustrova. Berkas lain di folder itu tidak disentuh."
!define MUI_PAGE_CUSTOMFUNCTION_PRE folder_pre
!define MUI_PAGE_CUSTOMFUNCTION_SHOW folder_show
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE folder_leave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Dustrova.exe"
!define MUI_FINISHPAGE_RUN_TEXT "&Jalankan Dustrova"
!define MUI_FINISHPAGE_TITLE "Dustrova sudah terpasang"
; The folder on a line of its own: inside a sentence the page would break it at its spaces.
!define MUI_FINISHPAGE_TEXT "Dustrova ${VERSION} sudah terpasang di folder:$\r$\n$INSTDIR$\r$\n$\r$\nDustrova juga ada di menu Start.$\r$\n$\r$\nTekan Selesai untuk menutup penginstal."
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "Dustrova akan dihapus dari folder di bawah ini. Berkas lain di folder itu, yang bukan bagian dari Dustrova, tetap ada. Tekan Hapus untuk memulai."
; The label has room for one short word.
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Folder:"
!define MUI_PAGE_HEADER_TEXT "Menghapus Dustrova"
!define MUI_PAGE_HEADER_SUBTEXT "Dustrova ${VERSION} dihapus dari komputer Anda."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.confirm_leave
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "$un_title"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT " "
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Penghapusan dibatalkan"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Dustrova tidak dihapus seluruhnya."
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "$un_title"
!define MUI_FINISHPAGE_TEXT "$un_text"
!define MUI_FINISHPAGE_TEXT_REBOOT "$un_text"
!define MUI_FINISHPAGE_TEXT_REBOOTNOW "Mulai ulang sekarang"
!define MUI_FINISHPAGE_TEXT_REBOOTLATER "Saya akan memulai ulang nanti"
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "Indonesian"

VIProductVersion "1.0.0.0"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_INDONESIAN} "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

; ---- A running Dustrova: the installer's and the uninstaller's ----------------------------------------
!macro RUNNING_FUNCTIONS UN
; $R7: how many running processes have $INSTDIR\Dustrova.exe as their program file. The program file
; is the identity, not a window's title: another window called "Dustrova" is never touched. With $R6 = 1,
; each such process is asked to close: WM_CLOSE to each of its top-level windows that has no owner,
; the way the window's own close button ends it.
Function ${UN}our_processes
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $R7 0
  System::Alloc 16384
  Pop $0
  System::Call 'psapi::EnumProcesses(p r0, i 16384, *i .r1) i .r2'
  IntCmp $2 0 done
  IntOp $1 $1 / 4
  StrCpy $3 0
  process:
    IntCmp $3 $1 done 0 done
    IntOp $4 $3 * 4
    System::Int64Op $0 + $4
    Pop $4
    System::Call '*$4(i .r4)'
    ; 0x1000: PROCESS_QUERY_LIMITED_INFORMATION, which any process of the user's grants.
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r5'
    StrCmp $5 0 next
    System::Call 'kernel32::QueryFullProcessImageNameW(p r5, i 0, w .r6, *i ${NSIS_MAX_STRLEN}) i .r2'
    System::Call 'kernel32::CloseHandle(p r5)'
    IntCmp $2 0 next
    StrCmp $6 "$INSTDIR\Dustrova.exe" 0 next
    IntOp $R7 $R7 + 1
    StrCmp $R6 1 0 next
    StrCpy $5 0
    window:
      System::Call 'user32::FindWindowExW(p 0, p r5, p 0, p 0) p .r5'
      StrCmp $5 0 next
      System::Call 'user32::GetWindowThreadProcessId(p r5, *i .r6)'
      IntCmp $6 $4 0 window window
      System::Call 'user32::GetWindow(p r5, i 4) p .r6' ; GW_OWNER
      StrCmp $6 0 0 window
      System::Call 'user32::PostMessageW(p r5, i ${WM_CLOSE}, p 0, p 0)'
      Goto window
  next:
    IntOp $3 $3 + 1
    Goto process
  done:
  System::Free $0
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Asks a running Dustrova to close and waits (at most 20 s) until it has ended and its program file can
; be replaced. $R7 is left at the number of copies still running.
Function ${UN}close_running
  Push $0
  Push $1
  StrCpy $1 0
  wait:
    ; Asked again every 2 s: a window made after the first request gets one too.
    IntOp $0 $1 % 10
    StrCpy $R6 0
    StrCmp $0 0 0 +2
      StrCpy $R6 1
    Call ${UN}our_processes
    IntCmp $R7 0 ended
    Sleep 200
    IntOp $1 $1 + 1
    IntCmp $1 100 0 wait
    Goto done
  ended:
  StrCpy $1 0
  file:
    IfFileExists "$INSTDIR\Dustrova.exe" 0 done
    ClearErrors
    FileOpen $0 "$INSTDIR\Dustrova.exe" a
    IfErrors 0 closed
    Sleep 200
    IntOp $1 $1 + 1
    IntCmp $1 25 done file done
  closed:
  FileClose $0
  done:
  Pop $1
  Pop $0
FunctionEnd

; By hand, a running Dustrova is closed only when the user agrees; a silent run closes it without asking.
; Leaves 1 in $R5 when the user said no.
Function ${UN}agree_to_close
  StrCpy $R5 0
  StrCpy $R6 0
  Call ${UN}our_processes
  IntCmp $R7 0 done
  IfSilent done
  ; In front of every window, Dustrova's own too: the question is about it.
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_SETFOREGROUND|MB_TOPMOST "$R4" /SD IDYES IDYES done
  StrCpy $R5 1
  done:
FunctionEnd

; Writes $R9 on standard error: a silent run has no page to say it on.
Function ${UN}say_on_stderr
  Push $0
  System::Call 'kernel32::GetStdHandle(i -12) p .r0'
  StrCmp $0 0 +3
  StrCmp $0 -1 +2
  FileWrite $0 "${PRODUCT}: $R9$\r$\n"
  Pop $0
FunctionEnd
!macroend
!insertmacro RUNNING_FUNCTIONS ""
!insertmacro RUNNING_FUNCTIONS "un."

; ---- Links: a folder that is a link or junction (a reparse point) leads somewhere else ------------------
!macro LINK_FUNCTIONS UN
; $R1 is 1 when neither $INSTDIR nor any folder on the way from it to the name $R0 inside it (a file's name,
; or a folder's ending in "") is a link or junction, 0 otherwise: a removal through one would remove what it
; leads to, which the installer never wrote.
Function ${UN}plain_way
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R1 1
  StrCpy $3 "$INSTDIR"
  StrCpy $0 -1
  StrLen $1 $R0
  check:
    System::Call 'kernel32::GetFileAttributesW(w r3) i .r2'
    IntCmp $2 -1 next
    ; FILE_ATTRIBUTE_REPARSE_POINT
    IntOp $2 $2 & 0x400
    IntCmp $2 0 next
    StrCpy $R1 0
    Goto done
  next:
    IntOp $0 $0 + 1
    IntCmp $0 $1 done 0 done
    StrCpy $2 $R0 1 $0
    StrCmp $2 "\" 0 next
    StrCpy $2 $R0 $0
    StrCpy $3 "$INSTDIR\$2"
    Goto check
  done:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro LINK_FUNCTIONS ""
!insertmacro LINK_FUNCTIONS "un."

; $R1 is the first folder of the full path $R0, from the drive's root down, that is a link or junction; empty
; when none of those that exist already is one.
Function link_on_the_way
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R1 ""
  StrLen $1 $R0
  ; After the drive's "C:\".
  StrCpy $0 2
  next:
    IntOp $0 $0 + 1
    StrCpy $3 $R0
    IntCmp $0 $1 check 0 check
    StrCpy $2 $R0 1 $0
    StrCmp $2 "\" 0 next
    StrCpy $3 $R0 $0
  check:
    System::Call 'kernel32::GetFileAttributesW(w r3) i .r2'
    ; A folder that is not there yet has nothing below it either.
    IntCmp $2 -1 done
    IntOp $2 $2 & 0x400
    IntCmp $2 0 +3
      StrCpy $R1 $3
      Goto done
    IntCmp $0 $1 done 0 done
    Goto next
  done:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; ---- The installer ------------------------------------------------------------------------------------

; Whether $INSTDIR may take Dustrova: a folder below Program Files (never Program Files itself) that is
; new or empty, holds the installed Dustrova, or holds none of the files this installer writes (so nothing
; of anyone else's is overwritten, and the uninstaller's exact list takes only what was written). With an
; install there already, only its folder. Leaves "" in $R9 when it may, the reason in Indonesian otherwise,
; and the folder's full path in $R8.
Function check_folder
  Push $0
  Push $1
  Push $2
  Push $R0
  Push $R1
  StrCpy $R9 ""
  ; "..", "." and "/" are resolved before the text is compared. NSIS's own GetFullPathName answers
  ; nothing for a folder that does not exist yet, so the system's is called.
  System::Call 'kernel32::GetFullPathNameW(w "$INSTDIR", i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
  IntCmp $1 0 0 +2 +2
    StrCpy $0 ""
  StrCpy $R8 $0
  StrCmp $0 "" 0 +3
    StrCpy $R9 "Tulis folder tujuan di kotak di atas."
    Goto done
  StrLen $1 "$PROGRAMFILES64\"
  StrCpy $2 $0 $1
  StrCmp $2 "$PROGRAMFILES64\" +3
    StrCpy $R9 "Dustrova hanya dipasang ke folder di bawah $PROGRAMFILES64."
    Goto done
  StrCpy $2 $0 "" $1
  StrCmp $2 "" 0 +3
    StrCpy $R9 "Pilih folder di dalam $PROGRAMFILES64, bukan folder itu sendiri."
    Goto done
  ; The text says below Program Files; a link or junction on the way would put the files somewhere else.
  StrCpy $R0 $0
  Call link_on_the_way
  StrCmp $R1 "" +3
    StrCpy $R9 "Folder ini melewati tautan (link atau junction) di $R1. Dustrova hanya dipasang ke folder tanpa tautan: pilih folder lain."
    Goto done
  ; An uninstall that left files for the restart: the new files would go at that restart too. Once the
  ; restart has taken its uninstaller, only the entry is left until the next sign-in, and that is no obstacle.
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "RemovalPending"
  ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $1 1 0 +4
  IfFileExists "$2\Uninstall.exe" 0 +3
    StrCpy $R9 "Penghapusan Dustrova sebelumnya belum selesai: sisa berkasnya dihapus saat komputer dimulai ulang. Mulai ulang komputer, lalu jalankan penginstal ini lagi."
    Goto done
  StrCmp $previous "" fresh
    StrCmp $0 $previous done
    StrCpy $R9 "Dustrova sudah terpasang di $previous. Pasang ke folder itu, atau hapus dulu Dustrova dari sana."
    Goto done
  fresh:
  IfFileExists "$0\*.*" folder 0
    IfFileExists "$0" 0 done
    StrCpy $R9 "Itu sebuah berkas, bukan folder."
    Goto done
  folder:
  ; A folder holding this program's own uninstaller and program is an earlier install.
  IfFileExists "$0\Uninstall.exe" 0 +2
    IfFileExists "$0\Dustrova.exe" done
  StrCpy $R0 $0
  Call dustrova_collision
  StrCmp $R1 "" 0 taken
  StrCpy $R1 "Uninstall.exe"
  IfFileExists "$0\$R1" taken
  StrCpy $R1 "${LIST}"
  IfFileExists "$0\$R1" taken done
  taken:
  StrCpy $R9 "Folder ini sudah berisi $R1 yang bukan milik Dustrova terpasang. Dustrova tidak menimpa berkas orang lain: pilih folder lain."
  done:
  Pop $R1
  Pop $R0
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Takes away what the previous version installed (its list in the folder) and this one no longer ships,
; and then those files' folders if they are empty.
Function remove_old_files
  Push $0
  Push $1
  Push $2
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  ClearErrors
  FileOpen $0 "$INSTDIR\${LIST}" r
  IfErrors done
  line:
    ClearErrors
    FileRead $0 $R0
    IfErrors end
    ; The line without its end.
    StrCpy $1 $R0 1 -1
    StrCmp $1 "$\n" 0 +2
      StrCpy $R0 $R0 -1
    StrCpy $1 $R0 1 -1
    StrCmp $1 "$\r" 0 +2
      StrCpy $R0 $R0 -1
    StrCmp $R0 "" line
    ; Only a plain name inside the folder: no drive, no "..", not from the root.
    StrCpy $1 $R0 1
    StrCmp $1 "\" line
    StrCmp $1 "/" line
    StrCpy $R2 $R0
    StrCpy $R3 ":"
    Call contains
    StrCmp $R4 1 line
    StrCpy $R3 ".."
    Call contains
    StrCmp $R4 1 line
    Call dustrova_shipped
    StrCmp $R1 1 line
    ; Never through a link or junction: what it leads to is not the old version's.
    Call plain_way
    StrCmp $R1 1 0 line
    Delete "$INSTDIR\$R0"
    DetailPrint "Dihapus (tidak dipakai lagi): $R0"
    ; Its folders, innermost first, while they are empty.
    parent:
      StrLen $1 $R0
      folder_name:
        IntOp $1 $1 - 1
        IntCmp $1 0 line line
        StrCpy $2 $R0 1 $1
        StrCmp $2 "\" 0 folder_name
      StrCpy $R0 $R0 $1
      RMDir "$INSTDIR\$R0"
      Goto parent
  end:
  FileClose $0
  done:
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; $R4 is 1 when $R2 contains $R3, 0 otherwise.
Function contains
  Push $0
  Push $1
  Push $2
  StrLen $0 $R3
  StrCpy $1 0
  StrCpy $R4 1
  loop:
    StrCpy $2 $R2 $0 $1
    StrCmp $2 "" no
    StrCmp $2 $R3 done
    IntOp $1 $1 + 1
    Goto loop
  no:
  StrCpy $R4 0
  done:
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; A /D= folder written with forward slashes (C:/Program Files/x) is the same folder as with
  ; backslashes. NSIS finds it malformed and puts its default folder in its place before this function,
  ; so it is read again from the process's own command line, where /D= is the last option.
  System::Call 'kernel32::GetCommandLineW() w .r4'
  StrLen $1 $4
  StrCpy $0 0
  StrCpy $5 ""
  scan:
    IntCmp $0 $1 scanned 0 scanned
    StrCpy $2 $4 4 $0
    IntOp $0 $0 + 1
    StrCmp $2 " /D=" 0 scan
    IntOp $3 $0 + 3
    StrCpy $5 $4 "" $3
    Goto scan
  scanned:
  StrCmp $5 "" given
  StrLen $1 $5
  StrCpy $0 0
  StrCpy $3 ""
  slash:
    IntCmp $0 $1 slashed 0 slashed
    StrCpy $2 $5 1 $0
    StrCmp $2 "/" 0 +2
      StrCpy $2 "\"
    StrCpy $3 "$3$2"
    IntOp $0 $0 + 1
    Goto slash
  slashed:
  StrCpy $INSTDIR $3
  given:
  ReadRegStr $previous HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $previous "" +5
    System::Call 'kernel32::GetFullPathNameW(w "$previous", i ${NSIS_MAX_STRLEN}, w .s, p 0) i .r1'
    Pop $previous
    IfFileExists "$previous\Dustrova.exe" +2
      StrCpy $previous ""
  ; Over the same version it is installed again, over another one it is updated. The folder stands on a
  ; line of its own, as on the finish page.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  StrCmp $previous "" 0 +3
    StrCpy $welcome "Program ini memasang Dustrova ${VERSION} di komputer Anda.$\r$\n$\r$\nTekan Lanjut untuk memilih foldernya."
    Goto welcomed
  StrCmp $0 "${VERSION}" 0 +3
    StrCpy $welcome "Dustrova ${VERSION} sudah terpasang di folder:$\r$\n$previous$\r$\n$\r$\nProgram ini memasangnya lagi di folder itu; berkas Anda sendiri di sana tetap ada.$\r$\n$\r$\nTekan Instal untuk memasang ulang."
    Goto welcomed
  StrCpy $welcome "Dustrova $0 sudah terpasang di folder:$\r$\n$previous$\r$\n$\r$\nProgram ini memperbaruinya ke versi ${VERSION} di folder itu; berkas Anda sendiri di sana tetap ada.$\r$\n$\r$\nTekan Instal untuk memperbarui."
  welcomed:
  ; A silent install shows no folder page: a refused folder ends it here, before anything is written.
  IfSilent 0 checked
    Call check_folder
    StrCmp $R9 "" checked
    Call say_on_stderr
    SetErrorLevel ${REFUSED}
    Abort
  checked:
FunctionEnd

; An upgrade's folder is fixed: the welcome page is its last page before the files are written.
Function welcome_show
  StrCmp $previous "" done
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$(^InstallBtn)"
  done:
FunctionEnd

Function welcome_leave
  StrCmp $previous "" done
  Call check_folder
  StrCmp $R9 "" +3
    MessageBox MB_OK|MB_ICONEXCLAMATION "$R9"
    Abort
  StrCpy $R4 "Dustrova sedang berjalan. Penginstal perlu menutupnya untuk menulis berkasnya.$\r$\n$\r$\nTutup Dustrova sekarang?"
  Call agree_to_close
  StrCmp $R5 1 0 done
    Abort
  done:
FunctionEnd

Function folder_pre
  StrCmp $previous "" +2
    Abort
FunctionEnd

; Moves control $R0 up by $R1 pixels.
Function move_up
  Push $0
  Push $1
  Push $2
  System::Call '*(i, i, i, i) p .r0'
  System::Call 'user32::GetWindowRect(p $R0, p r0)'
  System::Call 'user32::MapWindowPoints(p 0, p $mui.DirectoryPage, p r0, i 2)'
  System::Call '*$0(i .r1, i .r2)'
  System::Free $0
  IntOp $2 $2 - $R1
  ; SWP_NOSIZE | SWP_NOZORDER
  System::Call 'user32::SetWindowPos(p $R0, p 0, i r1, i r2, i 0, i 0, i 5)'
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The lines under the folder box that say why Instal is off: the box moves up into the space below the
; page's text, and the lines take the room it leaves above the disk space.
Function folder_show
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $R0
  Push $R1
  System::Call '*(i, i, i, i) p .r0'
  System::Call 'user32::GetWindowRect(p $mui.DirectoryPage.DirectoryBox, p r0)'
  System::Call 'user32::MapWindowPoints(p 0, p $mui.DirectoryPage, p r0, i 2)'
  System::Call '*$0(i .r1, i .r2, i .r3, i .r4)'
  System::Call 'user32::GetWindowRect(p $mui.DirectoryPage.SpaceRequired, p r0)'
  System::Call 'user32::MapWindowPoints(p 0, p $mui.DirectoryPage, p r0, i 2)'
  System::Call '*$0(i, i .r5)'
  System::Free $0
  ; Three lines' room: the box's own height, less a quarter.
  IntOp $R1 $4 - $2
  IntOp $R1 $R1 * 3
  IntOp $R1 $R1 / 4
  StrCpy $R0 $mui.DirectoryPage.DirectoryBox
  Call move_up
  StrCpy $R0 $mui.DirectoryPage.Directory
  Call move_up
  StrCpy $R0 $mui.DirectoryPage.BrowseButton
  Call move_up
  IntOp $2 $4 - $R1
  IntOp $2 $2 + 4
  IntOp $3 $3 - $1
  IntOp $4 $5 - $2
  IntOp $4 $4 - 4
  ; WS_CHILD | WS_VISIBLE
  System::Call 'user32::CreateWindowExW(i 0, w "STATIC", w "", i 0x50000000, i r1, i r2, i r3, i r4, \
      p $mui.DirectoryPage, p 0, p 0, p 0) p .r0'
  StrCpy $reason $0
  SendMessage $mui.DirectoryPage ${WM_GETFONT} 0 0 $1
  SendMessage $reason ${WM_SETFONT} $1 1
  ; Opaque, in the dialog's own colour: a transparent one would keep the last reason under the next.
  SetCtlColors $reason 0xB00000 SYSCLR:15
  Call check_folder
  SendMessage $reason ${WM_SETTEXT} 0 "STR:$R9"
  Pop $R1
  Pop $R0
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function folder_leave
  StrCpy $R4 "Dustrova sedang berjalan. Penginstal perlu menutupnya untuk menulis berkasnya.$\r$\n$\r$\nTutup Dustrova sekarang?"
  Call agree_to_close
  StrCmp $R5 1 0 +2
    Abort
  StrCpy $reason 0
FunctionEnd

Function .onVerifyInstDir
  Call check_folder
  StrCmp $reason "" +3
  StrCmp $reason 0 +2
    SendMessage $reason ${WM_SETTEXT} 0 "STR:$R9"
  StrCmp $R9 "" +2
    Abort
FunctionEnd

Section "Dustrova"
  Call check_folder
  StrCmp $R9 "" +4
    Call say_on_stderr
    SetErrorLevel ${REFUSED}
    Abort "$R9"
  StrCpy $INSTDIR $R8
  DetailPrint "Menutup Dustrova yang sedang berjalan…"
  Call close_running
  IntCmp $R7 0 closed
    StrCpy $R9 "Dustrova masih berjalan dan tidak bisa ditutup. Tutup Dustrova, lalu jalankan penginstal ini lagi."
    Call say_on_stderr
    SetErrorLevel 1
    Abort "$R9"
  closed:

  Call remove_old_files
  !insertmacro DUSTROVA_INSTALL_FILES
  FileOpen $0 "$INSTDIR\${LIST}" w
  !insertmacro DUSTROVA_WRITE_LIST
  FileClose $0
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
  ; What a removal finished by a restart may have left for the next sign-in would take this entry away.
  DeleteRegValue HKLM "${UNINSTALL_KEY}" "RemovalPending"
  ReadRegStr $0 HKLM "${RUNONCE_KEY}" "${PRODUCT}"
  StrCmp $0 '"$SYSDIR\reg.exe" delete "HKLM\${UNINSTALL_KEY}" /f' 0 +2
    DeleteRegValue HKLM "${RUNONCE_KEY}" "${PRODUCT}"
SectionEnd

; ---- The uninstaller ----------------------------------------------------------------------------------

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  StrCpy $un_title "Dustrova sudah dihapus"
  StrCpy $un_text "Dustrova sudah dihapus dari komputer Anda. Berkas lain di foldernya, yang bukan bagian dari Dustrova, tetap ada.$\r$\n$\r$\nTekan Selesai untuk menutup."
FunctionEnd

Function un.confirm_leave
  StrCpy $R4 "Dustrova sedang berjalan. Dustrova perlu ditutup sebelum dihapus.$\r$\n$\r$\nTutup Dustrova sekarang?"
  Call un.agree_to_close
  StrCmp $R5 1 0 +2
    Abort
FunctionEnd

Section "Uninstall"
  DetailPrint "Menutup Dustrova yang sedang berjalan…"
  Call un.close_running

  ; The Run value of the user uninstalling, and only when it starts this copy (as the settings card
  ; writes it, with --tray, or as it did before): another copy's value, or another user's, is theirs.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT}"
  StrCmp $0 '"$INSTDIR\Dustrova.exe"' +2 0
  StrCmp $0 '"$INSTDIR\Dustrova.exe" --tray' 0 +2
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Exactly the files the installer wrote; one still in use (a Dustrova that would not close, a file
  ; another program holds open) goes at the next restart.
  ; Each only when no folder on its way is a link or junction, which would lead to what the installer never wrote.
  !insertmacro DUSTROVA_UNINSTALL_FILES
  IfRebootFlag at_restart
  StrCpy $R0 "${LIST}"
  Call un.plain_way
  StrCmp $R1 1 0 done
  Delete "$INSTDIR\${LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  ; A folder goes only once it is empty.
  !insertmacro DUSTROVA_UNINSTALL_FOLDERS
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Goto done

  at_restart:
  ; Until the restart, Dustrova stays in Apps & features with its uninstaller, so that it can be
  ; removed again and no installer takes the half-removed folder for a free one; at the restart they go
  ; too (the files in the order given, then the folders), and at the next sign-in the entry.
  System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${LIST}", p 0, i 4)'
  System::Call 'kernel32::MoveFileExW(w "$INSTDIR\Uninstall.exe", p 0, i 4)'
  !insertmacro DUSTROVA_UNINSTALL_FOLDERS_AT_RESTART
  RMDir /REBOOTOK "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "RemovalPending" 1
  WriteRegStr HKLM "${RUNONCE_KEY}" "${PRODUCT}" '"$SYSDIR\reg.exe" delete "HKLM\${UNINSTALL_KEY}" /f'
  StrCpy $un_title "Dustrova dihapus saat komputer dimulai ulang"
  StrCpy $un_text "Sebagian berkas Dustrova masih dipakai (Dustrova tidak mau ditutup, atau program lain membuka berkasnya), jadi berkas itu dihapus saat komputer dimulai ulang. Sampai saat itu Dustrova tetap tercantum di daftar aplikasi."
  StrCpy $R9 "sebagian berkas masih dipakai dan dihapus saat komputer dimulai ulang."
  Call un.say_on_stderr
  SetErrorLevel 3010
  done:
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
