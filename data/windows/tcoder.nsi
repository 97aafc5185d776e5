; The installer of the Windows build, in Russian (the target dist makes it with Debian's
; makensis, cmake/WindowsDist.cmake). It installs the portable folder into Program Files, or
; into the folder an earlier installation recorded, records that folder in the registry value
; the program reads, adds ТИМРА to the Start menu and to "Programs and Features", and its
; uninstaller removes what it installed and nothing else. Neither runs while the program
; does: they ask to close it, and a silent run ends with exit status 2.
;
; Defined by the caller: VERSION (1.2.3); FILES, UNFILES and UNFOLDERS, the File lines, the
; Delete lines and the RMDir lines for the files and folders of the portable folder; SIZE_KB,
; its size; ICON and OUTFILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "ТИМРА"
!define MAKER "ЖУВЕ"
!define RECORD_KEY "Software\${MAKER}\${PRODUCT}\1.0"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The user's own Documents folder, as the shell expands it when the program starts: the
; file dialogs open in the current folder, and a student cannot write into Program Files.
!define START_FOLDER "%USERPROFILE%\Documents"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION}: установка"
UninstallCaption "${PRODUCT} ${VERSION}: удаление"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; Started as the Start menu starts it, in the user's Documents.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunFromStartMenu

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© ${MAKER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"

; The folder an earlier installation recorded, empty when there is none.
Var recorded

; Waits until no program of the folder on the stack runs: a running program keeps its
; executable and Qt's DLL from being opened for writing. Asks to close it, and ends the run
; when the user cancels; a silent run ends at once. Exit status 2 in both cases.
!macro CLOSE_RUNNING un
Function ${un}CloseRunning
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  ${Do}
    StrCpy $R1 ""
    ${ForEach} $R3 1 3 + 1
      ${Select} $R3
        ${Case} 1
          StrCpy $R2 "tcoder.exe"
        ${Case} 2
          StrCpy $R2 "tcoder-cli.exe"
        ${Case} 3
          StrCpy $R2 "Qt6Core.dll"
      ${EndSelect}
      ${If} ${FileExists} "$R0\$R2"
        ClearErrors
        FileOpen $R1 "$R0\$R2" a
        ${If} ${Errors}
          StrCpy $R1 "$R0\$R2"
          ${ExitFor}
        ${EndIf}
        FileClose $R1
        StrCpy $R1 ""
      ${EndIf}
    ${Next}
    ${If} $R1 == ""
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} сейчас работает (занят файл $R1).$\r$\n$\r$\nЗакройте программу ${PRODUCT} и tcoder-cli и нажмите «Повтор»." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

Function .onInit
  ; A 64-bit installer sees the 64-bit registry; said here once, for every key below. (Hence
  ; no InstallDirRegKey, which is read before this, in the 32-bit view.)
  SetRegView 64
  SetShellVarContext all
  ReadRegStr $recorded HKLM "${RECORD_KEY}" "InstallDir"
  ; The folder page proposes the installed folder, and a silent run goes there, unless /D
  ; names another one (the installer's own $CMDLINE has /D cut off).
  System::Call 'kernel32::GetCommandLineW() t .R0'
  ClearErrors
  ${GetOptions} $R0 "/D=" $R1
  ${If} ${Errors}
  ${AndIf} $recorded != ""
    StrCpy $INSTDIR $recorded
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Push $INSTDIR
  Call un.CloseRunning
FunctionEnd

Function RunFromStartMenu
  ExecShell "" "$SMPROGRAMS\${PRODUCT}.lnk"
FunctionEnd

Section
  Push $INSTDIR
  Call CloseRunning
  ; Moved to another folder: the earlier copy goes first, with its own uninstaller, so that
  ; one copy and one entry in "Programs and Features" remain.
  ${If} $recorded != ""
  ${AndIf} $recorded != $INSTDIR
  ${AndIf} ${FileExists} "$recorded\uninstall.exe"
    Push $recorded
    Call CloseRunning
    ExecWait '"$recorded\uninstall.exe" /S _?=$recorded' $R0
    ${If} $R0 != 0
      MessageBox MB_OK|MB_ICONSTOP "Не удалось удалить прежнюю копию ${PRODUCT} из папки $recorded." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    ; Run in place, the earlier uninstaller could not remove itself.
    Delete "$recorded\uninstall.exe"
    RMDir "$recorded"
  ${EndIf}

  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${RECORD_KEY}" "InstallDir" "$INSTDIR"
  ; A shortcut starts the program in its $OUTDIR, here the user's Documents.
  StrCpy $OUTDIR "${START_FOLDER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tcoder.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tcoder.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  ; File by file, so that whatever else the folder holds stays.
  ClearErrors
  !include "${UNFILES}"
  ${If} ${Errors}
    ; An installed file is left: the program stays registered, so that uninstalling can be
    ; tried again.
    MessageBox MB_OK|MB_ICONSTOP "Не все файлы ${PRODUCT} удалены из папки $INSTDIR." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  !include "${UNFOLDERS}"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Run in place (_?=), the uninstaller cannot remove itself; it is no file of the user's.
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    FindFirst $R0 $R1 "$INSTDIR\*.*"
    ${DoWhile} $R1 != ""
      ${IfNot} $R1 == "."
      ${AndIfNot} $R1 == ".."
      ${AndIfNot} $R1 == "uninstall.exe"
        MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} удалена. Папка $INSTDIR оставлена: в ней есть файлы, которые программа не устанавливала." /SD IDOK
        ${Break}
      ${EndIf}
      FindNext $R0 $R1
    ${Loop}
    FindClose $R0
  ${EndIf}

  DeleteRegKey HKLM "${RECORD_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${MAKER}\${PRODUCT}"
  DeleteRegKey /ifempty HKLM "Software\${MAKER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
