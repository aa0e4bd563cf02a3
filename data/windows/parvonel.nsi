; The Windows installer, parvonel-setup-VERSION.exe, for one user: no
; administrator rights, everything under the user's own folders and
; HKEY_CURRENT_USER. Built by scripts/build-windows.sh:
;
;   makensis -DVERSION=1.0.0 -DBIN=<folder of parvonel.exe> -DICON=<parvonel.ico>
;            -DOUTFILE=<setup.exe> parvonel.nsi
;
; The program writes its settings and temporary files beside itself, so it
; goes into a folder the user owns: %LOCALAPPDATA%\Programs\Parvonel.
; Silent install and uninstall: /S.

; A 64-bit installer for the 64-bit program (and for a Wine without its
; 32-bit half); Unicode, so that any folder name works.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS all

!include "MUI2.nsh"
!include "LogicLib.nsh"

!ifndef VERSION | BIN | ICON | OUTFILE
  !error "VERSION, BIN, ICON and OUTFILE must be defined (-D)"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Parvonel"
!define CLASSES "Software\Classes"
; The file types offered under "Open with": saved mails start the program
; with /m, saved bodies without.
!define MAIL_PROGID "Parvonel.Mail"
!define BODY_PROGID "Parvonel.Body"

Name "Parvonel"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Parvonel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "Parvonel ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Parvonel"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Parvonel ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" ""

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\parvonel.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

; Lists PROGID among the programs offered for EXT, and makes it the type's
; default only where the type has none yet, for this user or the machine.
!macro OfferFor EXT PROGID
  WriteRegStr HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}" ""
  ; The user's and the machine's classes, which Windows merges into
  ; HKEY_CLASSES_ROOT, are read one by one: Wine's HKCR shows only the
  ; machine's.
  ReadRegStr $0 HKCU "${CLASSES}\${EXT}" ""
  ReadRegStr $1 HKLM "${CLASSES}\${EXT}" ""
  ${If} $0 == ""
  ${AndIf} $1 == ""
    WriteRegStr HKCU "${CLASSES}\${EXT}" "" "${PROGID}"
  ${EndIf}
!macroend

; Takes PROGID back from EXT: its "Open with" entry, and the default where
; it is still ours; the keys go when nothing else is left in them.
!macro WithdrawFrom EXT PROGID
  DeleteRegValue HKCU "${CLASSES}\${EXT}\OpenWithProgids" "${PROGID}"
  Push "${CLASSES}\${EXT}\OpenWithProgids"
  Call un.DeleteKeyIfEmpty
  ReadRegStr $0 HKCU "${CLASSES}\${EXT}" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue HKCU "${CLASSES}\${EXT}" ""
  ${EndIf}
  Push "${CLASSES}\${EXT}"
  Call un.DeleteKeyIfEmpty
!macroend

!macro FileClass PROGID DESCRIPTION ARGS
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\parvonel.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open" "FriendlyAppName" "Parvonel"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\parvonel.exe" ${ARGS}"%1"'
!macroend

Section "Parvonel"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; An upgrade writes over the program's files; the user's parvonel.ini is
  ; never shipped, so the settings stay.
  File "${BIN}/parvonel.exe"
  File "${BIN}/parvonel.txt"
  ; The shipped decoder, started when no archiver is registered.
  File "${BIN}/parvonel-extract.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Parvonel.lnk" "$INSTDIR\parvonel.exe" "" "$INSTDIR\parvonel.exe" 0

  !insertmacro FileClass "${MAIL_PROGID}" "Saved mail (Parvonel)" "/m "
  !insertmacro FileClass "${BODY_PROGID}" "Encoded attachment (Parvonel)" ""
  !insertmacro OfferFor ".eml" "${MAIL_PROGID}"
  !insertmacro OfferFor ".b64" "${BODY_PROGID}"
  !insertmacro OfferFor ".uue" "${BODY_PROGID}"
  !insertmacro OfferFor ".hqx" "${BODY_PROGID}"
  !insertmacro OfferFor ".bhx" "${BODY_PROGID}"
  ; SHCNE_ASSOCCHANGED: Explorer reads the file types again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; Apps & features.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Parvonel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Parvonel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\parvonel.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Apps & features shows it.
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Deletes the key named on the stack from HKCU when it holds neither a value
; (its default included) nor a subkey. The error flag tells an empty key:
; the default value has the empty name.
Function un.DeleteKeyIfEmpty
  Exch $1
  Push $2
  ClearErrors
  EnumRegValue $2 HKCU "$1" 0
  ${If} ${Errors}
    ClearErrors
    EnumRegKey $2 HKCU "$1" 0
    ${If} ${Errors}
    ${OrIf} $2 == ""
      DeleteRegKey HKCU "$1"
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $2
  Pop $1
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\parvonel.exe"
  Delete "$INSTDIR\parvonel-extract.exe"
  Delete "$INSTDIR\parvonel.txt"
  ; The temporary files handed to decoders: parvonel.tmp and those a run
  ; took when another decoder still needed it, each with the claim a run
  ; holds on it while its decoder may still read it.
  Delete "$INSTDIR\parvonel.tmp"
  Delete "$INSTDIR\parvonel.tmp.inuse"
  Delete "$INSTDIR\parvonel-*.tmp"
  Delete "$INSTDIR\parvonel-*.tmp.inuse"
  Delete "$INSTDIR\uninstall.exe"
  ; parvonel.ini is the user's: it stays, and so does the folder with it.
  RMDir "$INSTDIR"
  RMDir /r "$LOCALAPPDATA\Parvonel"
  Delete "$SMPROGRAMS\Parvonel.lnk"

  !insertmacro WithdrawFrom ".eml" "${MAIL_PROGID}"
  !insertmacro WithdrawFrom ".b64" "${BODY_PROGID}"
  !insertmacro WithdrawFrom ".uue" "${BODY_PROGID}"
  !insertmacro WithdrawFrom ".hqx" "${BODY_PROGID}"
  !insertmacro WithdrawFrom ".bhx" "${BODY_PROGID}"
  DeleteRegKey HKCU "${CLASSES}\${MAIL_PROGID}"
  DeleteRegKey HKCU "${CLASSES}\${BODY_PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The install made the list of the user's own programs if there was none.
  Push "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  Call un.DeleteKeyIfEmpty
SectionEnd
