#!/usr/bin/env bash
# An install author's own product, made as the README tells: another name,
# maker, folder, six files (one of them in a data folder of its own),
# start-menu folder, shortcuts and licence page, built with Install.exe -b
# and then installed and removed by the test program.
#   run-e2e-own.sh BUILD_DIR TEST_EXE SET_FORM_EXE [GTEST_ARGS...]
# In a Wine prefix and on a display of their own (BUILD_DIR/e2e-own/prefix,
# drive Z: showing / as in every new prefix):
# 1. the author's folder BUILD_DIR/e2e-own/lantern: the product's files in
#    product\ and product\data\, the setup's own files (licence, the kit's
#    uninstall program, the shell-folder redistributable) in setup-files\;
# 2. the project's stored form with the author's changes (edit_form.py):
#    caption, destination, information, extended information, the files
#    before setup, each file's folder and name (two of the sample's files
#    removed), a data folder with a file added, the main folder and the
#    shortcuts' names; and the licence page's version and button line;
# 3. Install.exe with those stored forms: a copy of the setup program whose
#    stored project and licence page set_form replaces, as a build with the
#    changed src/project/uInstMain.txt and ordlg_License.txt compiles them
#    in (the title and the warning of the client check are code: they stay
#    the sample's here);
# 4. BUILD.INF beside it naming the build folder, and the kit's folder
#    (H32V52.TXT and the loader) on the "Search Path" of
#    HKEY_CURRENT_USER\Software\QORN\Workbench\5.0\Library;
# 5. Install.exe -b, which must end with status 0 and no box, and leave
#    setup.exe, setup.1 and files.1 in the build folder;
# 6. the test program, told where the build and the product's files are.
set -uo pipefail

BUILD=$(cd "$1" && pwd)
EXE=$2
SET_FORM=$3
shift 3
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
ROOT="$BUILD/e2e-own"
export WINEPREFIX="$ROOT/prefix"
export WINE_RUN_DISPLAY_FILE="$ROOT/.xvfb-display"
RUN="$BUILD/wine-run.sh"
unset DISPLAY WINE_RUN_OWN_DISPLAY
OWN="$ROOT/lantern"

fail() { echo "run-e2e-own: $*" >&2; exit 1; }
finish() {
    [ -n "${TESTPID:-}" ] && kill "$TESTPID" 2>/dev/null
    wineserver -k >/dev/null 2>&1 || true
    "$RUN" --stop >/dev/null 2>&1 || true
}
trap finish EXIT
trap 'exit 130' INT TERM

# shellcheck source=../../tools/sampledist.sh
source "$SRC/tools/sampledist.sh"
winpath() { own_winpath "$1"; }

mkdir -p "$ROOT"
"$RUN" --setup || fail "no Wine prefix"
[ "$(readlink "$WINEPREFIX/dosdevices/z:")" = / ] || fail "drive Z: of $WINEPREFIX does not show /"
# the project's code warns and ends where the Novell client is missing
cp "$BUILD/tools/CALWIN32.DLL" "$WINEPREFIX/drive_c/windows/system32/CALWIN32.DLL"

# 1. the author's files
rm -rf "$OWN"
mkdir -p "$OWN/product/data" "$OWN/setup-files" "$OWN/setup" "$OWN/kit" "$OWN/build"
for f in LANTERN.DAT lantern.exe lantern.dll ReadMe.txt LANTERN.HLP data/lantern.map; do
    { echo "$f of Merrow Lantern 2.1"; head -c 3000 /dev/urandom; } > "$OWN/product/$f"
done
printf '{\\rtf1\\ansi Licence of Merrow Lantern 2.1.\\par}\n' > "$OWN/setup-files/License.rtf"
cp "$BUILD/src/uninstall/uninstall.exe" "$OWN/setup-files/uninstall.exe"
echo "Stand-in for the shell-folder redistributable" > "$OWN/setup-files/ShFolder.Exe"

# 2. the stored form, changed as the README says
P=$(winpath "$OWN/product")
S=$(winpath "$OWN/setup-files")
python3 "$HERE/fixtures/edit_form.py" "$SRC/src/project/uInstMain.txt" "$OWN/uInstMain.txt" \
    "+psFileContainer2=$HERE/fixtures/own_data_folder.txt" "+InstallFile6=$HERE/fixtures/own_data_file.txt" \
    "Label1.Caption='Merrow Lantern 2'" \
    "Install1.BuildInfo.BuildDirectory='c:\\not\\this\\folder'" \
    "Install1.DestDir='\\Merrow\\Lantern 2\\'" \
    "Install1.Information.CompanyName='Merrow Instruments'" \
    "Install1.Information.ProductName='Merrow Lantern 2.1'" \
    "Install1.Information.Version='2.10'" \
    "Install1.win2KExtendedInformation.Contact='Merrow Instruments'" \
    "Install1.win2KExtendedInformation.HelpLink='http://www.example.com/lantern/help'" \
    "Install1.win2KExtendedInformation.ProductID='ML-2'" \
    "Install1.win2KExtendedInformation.URLInfoAbout='http://www.example.com/lantern'" \
    "Install1.win2KExtendedInformation.URLUpdateInfo='http://www.example.com/lantern/new'" \
    "Install1.PresetupFiles.Strings=('$S\\License.rtf')" \
    "ifUninstallEXE.IncludeFromDir='$S'" \
    "InstallFile2.FileName='LANTERN.DAT'" "InstallFile2.DestName='LANTERN.DAT'" "InstallFile2.IncludeFromDir='$P'" \
    "InstallFile3.FileName='lantern.exe'" "InstallFile3.DestName='lantern.exe'" "InstallFile3.IncludeFromDir='$P'" \
    "InstallFile4.FileName='lantern.dll'" "InstallFile4.DestName='lantern.dll'" "InstallFile4.IncludeFromDir='$P'" \
    "InstallFile5.FileName='ReadMe.txt'" "InstallFile5.DestName='ReadMe.txt'" "InstallFile5.IncludeFromDir='$P'" \
    "InstallFile6.FileName='LANTERN.HLP'" "InstallFile6.DestName='LANTERN.HLP'" "InstallFile6.IncludeFromDir='$P'" \
    -InstallFile7 -InstallFile8 \
    "InstallFile9.IncludeFromDir='$P\\data'" \
    "IFShFolder_Exe.IncludeFromDir='$S'" \
    "MainFolder.DestDir='\\Merrow Lantern 2'" \
    "InstallMainLink1.LinkName='Lantern.lnk'" \
    "InstallMainLink2.LinkName='Lantern ReadMe.lnk'" || fail "the stored form could not be changed"
python3 "$HERE/fixtures/edit_form.py" "$SRC/src/project/ordlg_License.txt" "$OWN/ordlg_License.txt" \
    "Label3.Caption='v2.1'" \
    "Label2.Caption='By clicking on Accept below, you agree to the licence of Merrow Lantern 2.1.'" ||
    fail "the licence page's stored form could not be changed"

# 3.-5. the setup program with them, BUILD.INF, the kit's folder, the build
echo "run-e2e-own: building the distributables of Merrow Lantern 2.1"
own_product_build "$OWN" "$SET_FORM" "TMAINFORM=$OWN/uInstMain.txt" "TLICENSEFORM=$OWN/ordlg_License.txt" ||
    fail "the own product's build failed"

# 6. the test program
export E2E_OWN_DIST="$OWN/build" E2E_OWN_FILES="$OWN/product" E2E_OWN_SETUP_FILES="$OWN/setup-files"
"$RUN" "$EXE" "$@" & TESTPID=$!
wait "$TESTPID"
RC=$?
TESTPID=""
exit $RC
