# SPDX-FileCopyrightText: 2026 Corvaine
# SPDX-License-Identifier: GPL-3.0-or-later

# Lyrandel's Windows installer (NSIS), made by packaging/windows/make-installer, which defines VERSION, STAGE (the
# folder of what is installed), ICON, OUTFILE and includes the generated files.nsh: the File lines of the install and
# the Delete and RMDir lines of the uninstall, so that the uninstaller takes away exactly what the installer put
# there and nothing else, even where the user chose a folder that held other files. For all users, in the 64-bit
# Program Files; a Start-menu entry; no file type is claimed (.srt files keep the program they open with).

# A 64-bit installer, like the program: every Windows that runs the program runs it, and so does a Wine without
# its 32-bit part (Debian 13's wine64 alone).
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh

!define PRODUCT Lyrandel
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" InstallLocation
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\lyrandel.exe"
!insertmacro MUI_PAGE_LICENSE "${STAGE}/licenses/README.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey CompanyName Corvaine
VIAddVersionKey FileDescription "${PRODUCT} installer"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey LegalCopyright "GPL-3.0-or-later"

!include "${FILES}"

Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section Install
    !insertmacro install_files
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\lyrandel.exe" "" "$INSTDIR\lyrandel.exe" 0
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher Corvaine
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\lyrandel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" EstimatedSize ${SIZE_KB}
SectionEnd

Section Uninstall
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    !insertmacro uninstall_files
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
