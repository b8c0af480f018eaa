; The per-user installer of 名乗板 for Windows: no administrator rights, the program under
; the user's local application data, a Start-menu shortcut that starts it in the folder of
; the user's owner list, and an uninstaller that leaves that list and the settings alone.
; makensis -INPUTCHARSET UTF8 -DVERSION=1.1.0.1 -DROOT=<checkout> -DSRC=<runnable folder>
;          -DFILES=<files.nsh> -DOUTFILE=<setup.exe>
; files.nsh holds the macros InstallFiles and UninstallFiles, which tools/package-windows.sh
; writes from packaging/windows/runtime-files.txt.
; 64-bit, like the program: it runs where the program runs, Wine without 32-bit support too.
Target amd64-unicode
RequestExecutionLevel user
; zlib: a fraction of the time of lzma for a few megabytes more.
SetCompressor zlib

!ifndef VERSION | SRC | OUTFILE | ROOT | FILES
!error "VERSION, SRC, ROOT, FILES and OUTFILE must be defined"
!endif
!include "${FILES}"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Plaqo"
; Where the owner list lives: the shortcut's working folder.
!define LISTDIR "$DOCUMENTS\Plaqo"

Name "名乗板"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Plaqo"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
Icon "${ROOT}/resources/plaqo.ico"
UninstallIcon "${ROOT}/resources/plaqo.ico"
ShowInstDetails show
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "名乗板"
VIAddVersionKey /LANG=1041 "CompanyName" "Quillmoor"
VIAddVersionKey /LANG=1041 "FileDescription" "名乗板 セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Quillmoor"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Japanese.nlf"

Section "Plaqo"
    SetShellVarContext current
    !insertmacro InstallFiles

    ; A starter owner list, only where the user has none.
    CreateDirectory "${LISTDIR}"
    IfFileExists "${LISTDIR}\plaqo.lst" +3 0
    SetOutPath "${LISTDIR}"
    File "${ROOT}/sample/plaqo.lst"

    ; The shortcut's working folder is the current output path.
    SetOutPath "${LISTDIR}"
    CreateShortcut "$SMPROGRAMS\名乗板.lnk" "$INSTDIR\plaqo.exe" "" "$INSTDIR\plaqo.exe" 0

    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "名乗板"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Quillmoor"
    WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\plaqo.exe"
    WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

; The owner list and the settings under HKCU\Software\Quillmoor\Plaqo belong to the user.
Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\名乗板.lnk"
    !insertmacro UninstallFiles
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
