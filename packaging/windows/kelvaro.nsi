; The Windows installer: per user, without administrator rights, under the user's programs folder
; (%LOCALAPPDATA%\Programs\Kelvaro). It writes the program, the kelvaro scheme's four class values,
; a Start-menu shortcut that carries the application identity (toasts show under the program's
; name only for an identity a shortcut carries), and its own uninstall entry; the uninstaller
; removes all of them. The user interface is Vietnamese.
;
; makensis -DKELVARO_EXE=<kelvaro.exe> -DKELVARO_VERSION=<x.y.z> -DKELVARO_ICON=<icon.ico>
;          -DKELVARO_OUT=<installer.exe> kelvaro.nsi
; (scripts/package-nsis.sh passes these, after checking the program's package-kind mark.)
; -DKELVARO_COMPRESSOR=zlib packs faster and larger (the tests' installers).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
!ifndef KELVARO_COMPRESSOR
  !define KELVARO_COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${KELVARO_COMPRESSOR}
ManifestDPIAware true

!ifndef KELVARO_EXE | KELVARO_VERSION | KELVARO_ICON | KELVARO_OUT
  !error "KELVARO_EXE, KELVARO_VERSION, KELVARO_ICON and KELVARO_OUT must be defined"
!endif

!define PRODUCT "Kelvaro"
!define IDENTITY "app.kelvaro.desktop"
!define SCHEME_KEY "Software\Classes\kelvaro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTITY}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${KELVARO_OUT}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${KELVARO_VERSION}"
VIProductVersion "${KELVARO_VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} - Học tiếng Đức"
VIAddVersionKey /LANG=0 "FileVersion" "${KELVARO_VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${KELVARO_VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2026 ${PRODUCT}"

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${KELVARO_ICON}"
!define MUI_UNICON "${KELVARO_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kelvaro.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Vietnamese"

; The shortcut's application identity (System.AppUserModel.ID, {9F4C2855-...} 5, a VT_LPWSTR): set
; through the shell's link object and its property store, then read back. Where the link object
; keeps no properties (Wine's does not), the installer writes the link's property-store data block
; itself: the link's closing block (four zero bytes) is replaced by this block and a new closing
; block. The block, as [MS-SHLLINK] 2.5.7 and [MS-PROPSTORE] 2.2 lay it out:
;   61000000 090000A0           block size 97, signature of the property-store block
;   55000000 31535053 <FMTID>   storage size 85, "1SPS", the property set's id
;   39000000 05000000 00        value size 57, property id 5, reserved
;   1F00 0000 14000000 <text>   VT_LPWSTR, padding, 20 characters: "app.kelvaro.desktop" and its zero
;   00000000 00000000           end of the values, end of the storages
!define CLSID_ShellLink "{00021401-0000-0000-C000-000000000046}"
!define IID_IShellLinkW "{000214F9-0000-0000-C000-000000000046}"
!define IID_IPersistFile "{0000010b-0000-0000-C000-000000000046}"
!define IID_IPropertyStore "{886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99}"
!define FMTID_AppUserModel "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}"
!define PID_AppUserModel_ID 5
!define VT_LPWSTR 31
!define STGM_READWRITE 2
!define IDENTITY_BLOCK "61000000090000A0550000003153505355284C9F799F394BA8D0E1D42DE1D5F33900000005000000001F000000140000006100700070002E006B0065006C007600610072006F002E006400650073006B0074006F00700000000000000000000000"

; $0: the shortcut's path; $1: the identity. $9: "" when the link carries it, else why not.
Function SetShortcutIdentity
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $R0
  StrCpy $2 0
  StrCpy $3 0
  StrCpy $4 0
  StrCpy $8 "shell link"
  System::Call 'ole32::CoCreateInstance(g "${CLSID_ShellLink}", p 0, i 1, g "${IID_IShellLinkW}", *p .r2) i .r9'
  ${If} $9 = 0
    StrCpy $8 "IPersistFile"
    System::Call '$2->0(g "${IID_IPersistFile}", *p .r3) i .r9'
  ${EndIf}
  ${If} $9 = 0
    StrCpy $8 "Load"
    System::Call '$3->5(w r0, i ${STGM_READWRITE}) i .r9'
  ${EndIf}
  ${If} $9 = 0
    StrCpy $8 "IPropertyStore"
    System::Call '$2->0(g "${IID_IPropertyStore}", *p .r4) i .r9'
  ${EndIf}
  ${If} $9 = 0
    ; PROPERTYKEY { GUID, DWORD }; PROPVARIANT { VARTYPE, 3 reserved WORDs, LPWSTR, padding }
    System::Call '*(g "${FMTID_AppUserModel}", i ${PID_AppUserModel_ID}) p .r5'
    System::Call '*(&i2 ${VT_LPWSTR}, &i2 0, &i2 0, &i2 0, w r1, p 0) p .r6'
    StrCpy $8 "SetValue"
    System::Call '$4->6(p r5, p r6) i .r9'
    ${If} $9 = 0
      StrCpy $8 "Commit"
      System::Call '$4->7() i .r9'
    ${EndIf}
    ${If} $9 = 0
      StrCpy $8 "Save"
      System::Call '$3->6(w r0, i 1) i .r9'
    ${EndIf}
    ${If} $9 = 0
      ; Read back: the same text, as a VT_LPWSTR.
      System::Call '*(&i2 0, &i2 0, &i2 0, &i2 0, p 0, p 0) p .r7'
      StrCpy $8 "GetValue"
      System::Call '$4->5(p r5, p r7) i .r9'
      ${If} $9 = 0
        StrCpy $8 "read back"
        StrCpy $9 -1
        System::Call '*$7(&i2 .R0)'
        ${If} $R0 = ${VT_LPWSTR}
          System::Call '*$7(&i2, &i2, &i2, &i2, p .R0)'
          System::Call 'kernel32::lstrcmpW(p R0, w r1) i .r9'
        ${EndIf}
        System::Call 'ole32::PropVariantClear(p r7)'
      ${EndIf}
      System::Free $7
    ${EndIf}
    System::Free $5
    System::Free $6
  ${EndIf}
  ${If} $4 P<> 0
    System::Call '$4->2()'
  ${EndIf}
  ${If} $3 P<> 0
    System::Call '$3->2()'
  ${EndIf}
  ${If} $2 P<> 0
    System::Call '$2->2()'
  ${EndIf}
  ${If} $9 = 0
    StrCpy $9 ""
  ${Else}
    DetailPrint "Lối tắt: $8 = $9; ghi trực tiếp khối thuộc tính của lối tắt"
    Call WriteIdentityBlock
  ${EndIf}
  Pop $R0
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
FunctionEnd

; $0: the shortcut's path. $9: "" when written, else why not.
Function WriteIdentityBlock
  StrCpy $9 ""
  ClearErrors
  FileOpen $2 $0 a
  ${If} ${Errors}
    StrCpy $9 "không mở được lối tắt"
    Return
  ${EndIf}
  ; The link must end in its closing block: four zero bytes.
  FileSeek $2 -4 END
  StrCpy $3 0
  ${For} $4 1 4
    FileReadByte $2 $5
    IntOp $3 $3 | $5
  ${Next}
  ${If} $3 <> 0
  ${OrIf} ${Errors}
    FileClose $2
    StrCpy $9 "lối tắt không kết thúc bằng khối đóng"
    Return
  ${EndIf}
  FileSeek $2 -4 END
  StrCpy $3 "${IDENTITY_BLOCK}00000000"
  ${DoWhile} $3 != ""
    StrCpy $4 $3 2
    IntOp $4 0x$4 + 0
    FileWriteByte $2 $4
    StrCpy $3 $3 "" 2
  ${Loop}
  FileClose $2
  ${If} ${Errors}
    StrCpy $9 "không ghi được lối tắt"
  ${EndIf}
FunctionEnd

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=kelvaro.exe" "${KELVARO_EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The kelvaro scheme, exactly as the program's own registration writes it.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:${IDENTITY} protocol"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" "$INSTDIR\kelvaro.exe,0"
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\kelvaro.exe" "%1"'

  CreateShortcut "${SHORTCUT}" "$INSTDIR\kelvaro.exe" "" "$INSTDIR\kelvaro.exe" 0
  StrCpy $0 "${SHORTCUT}"
  StrCpy $1 "${IDENTITY}"
  Call SetShortcutIdentity
  ${If} $9 != ""
    ; Installed, but toasts would show under no name: the installer's exit status says so.
    DetailPrint "Không ghi được định danh ứng dụng vào lối tắt: $9"
    SetErrorLevel 3
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${KELVARO_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelvaro.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "${SHORTCUT}"
  ; The scheme's keys go only while they still name this installation's program.
  ReadRegStr $0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  ${If} $0 == '"$INSTDIR\kelvaro.exe" "%1"'
    DeleteRegKey HKCU "${SCHEME_KEY}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\kelvaro.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
