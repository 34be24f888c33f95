#!/usr/bin/env bash
# The program's main job, end to end, as far as the program goes today.
#   demo.sh BUILD_DIR
# 1. Lays out the sample product's source folder where the project looks for
#    it: drive Z: of the build folder's Wine prefix points, for the demo, at
#    BUILD_DIR/demo/drive-z, which holds \ADMIN\quillon\bin and
#    \ADMIN\quillon\install\data with small stand-in files, \setup with
#    the setup program (the folder the install runs from) and the empty
#    build folder \ADMIN\quillon\build.
# 2. Runs the setup program without the Novell client: prints its warning,
#    answers it, and checks that the program ends by itself without
#    installing.
# 3. Runs it again with the stand-in client library CALWIN32.DLL beside it:
#    the install component takes over and starts the install, which fails
#    on the archive that is not built yet: saves a screenshot of the
#    failed-install page, presses Finish, prints the message the program
#    gives, answers it, and checks that the program ends by itself.
# 4. Builds the distributables (Install.exe -b): BUILD.INF beside the program
#    names the project's build folder Z:\ADMIN\quillon\build, and the kit
#    folder Z:\kit (marker H32V52.TXT and the loader) is put on the library
#    search path in the registry; prints any box, lists what was made and
#    checks files.1's entry count and setup.exe's loader, record and checksum.
# Every box is answered through the window driver; exit status 0 when the
# program behaved so. Drive Z: and the registry values set for the demo are
# put back on every way out.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
RUN="$BUILD/wine-run.sh"
PREFIX="${WINEPREFIX:-$BUILD/wineprefix}"
DEMO="$BUILD/demo"
Z="$DEMO/drive-z"
TITLE="Installation of Tovak Quillon for NetWare"
SHOT="$DEMO/failed-install.png"

LOADER="$BUILD/tools/HarnwellLoadProgram.exe"
for f in "$BUILD/src/project/Install.exe" "$BUILD/tools/CALWIN32.DLL" "$BUILD/tools/windriver/windriver.exe" "$LOADER"; do
    [ -f "$f" ] || { echo "demo: $f is missing; build first" >&2; exit 1; }
done
"$RUN" --setup
if ls "$PREFIX/drive_c/windows/system32/" 2>/dev/null | grep -qix calwin32.dll; then
    echo "demo: the prefix's system folder holds a CALWIN32.DLL; remove it to see the warning" >&2
    exit 1
fi

step() { printf '\n== %s\n' "$*"; }
driver() { "$RUN" 'Z:\tools\windriver.exe' "$@"; }

# --- 1. the source folder on drive Z: --------------------------------------
step "The sample product's source folder, as drive Z:"
rm -rf "$DEMO"
mkdir -p "$Z/ADMIN/quillon/bin" "$Z/ADMIN/quillon/install/data" "$Z/ADMIN/quillon/build" "$Z/setup" "$Z/tools"
for f in VQUILLON.NLM vquillon.exe Vquillon.312 VQUILLON.HLP vquillon.GID vquillon.cnt; do
    echo "Stand-in for $f of Tovak Quillon for NetWare 5.0" > "$Z/ADMIN/quillon/bin/$f"
done
for f in uninstall.exe Readme.wri ShFolder.Exe; do
    echo "Stand-in for $f of Tovak Quillon for NetWare 5.0" > "$Z/ADMIN/quillon/install/data/$f"
done
printf '{\\rtf1\\ansi Licence of Tovak Quillon for NetWare 5.0 (stand-in).\\par}\n' \
    > "$Z/ADMIN/quillon/install/data/LICENSE.rtf"
cp "$BUILD/src/project/Install.exe" "$Z/setup/"
cp "$BUILD/tools/windriver/windriver.exe" "$Z/tools/"

LINK="$PREFIX/dosdevices/z:"
OLD_Z=$(readlink "$LINK" || echo /)
PID=""
# Wine handles the program's windows itself, as the display has no window
# manager to maximize the main form or to hide the message boxes.
APPKEY='HKCU\Software\Wine\AppDefaults\Install.exe'
# The build finds the kit through the development environment's library
# search path; the demo sets it, and removes what it added afterwards.
KITROOT='HKCU\Software\QORN'
KITKEY="$KITROOT\Workbench\5.0\Library"
KITSET=""
restore() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill "$PID" 2>/dev/null || true; fi
    ln -sfn "$OLD_Z" "$LINK"
    "$RUN" reg delete "$APPKEY" /f >/dev/null 2>&1 || true
    case "$KITSET" in
        root) "$RUN" reg delete "$KITROOT" /f >/dev/null 2>&1 || true ;;
        value) "$RUN" reg delete "$KITKEY" /v "Search Path" /f >/dev/null 2>&1 || true ;;
    esac
}
trap restore EXIT
trap 'exit 130' INT TERM
ln -sfn "$Z" "$LINK"
"$RUN" reg add "$APPKEY\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
(cd "$Z" && find ADMIN -type f | sed 's|^|  Z:\\|; s|/|\\|g')

# Waits up to $1 seconds for the program to end; its exit status in RC.
ended() {
    for _ in $(seq $(( $1 * 10 ))); do
        if ! kill -0 "$PID" 2>/dev/null; then
            RC=0
            wait "$PID" || RC=$?
            PID=""
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The text of a message box (its lines joined by carriage returns).
box_text() { driver text "$1" "Static:1" | sed 's/\r$//' | tr '\r' '\n' | sed 's/^/  | /'; }

# --- 2. without the Novell client ------------------------------------------
step "Setup program without the Novell client"
"$RUN" 'Z:\setup\Install.exe' '-sZ:\setup' & PID=$!
driver wait Warning 30000 >/dev/null || { echo "demo: no warning appeared" >&2; exit 1; }
echo "The program warns (box \"Warning\"):"
box_text Warning
echo "Answering OK."
driver click Warning OK
ended 20 || { echo "demo: the program did not end after the warning" >&2; exit 1; }
[ "$RC" = 0 ] || { echo "demo: the program ended with status $RC" >&2; exit 1; }
echo "The program ended by itself (status 0) without installing."

# --- 3. with the stand-in client library -----------------------------------
step "Setup program with the stand-in CALWIN32.DLL beside it"
cp "$BUILD/tools/CALWIN32.DLL" "$Z/setup/"
"$RUN" 'Z:\setup\Install.exe' '-sZ:\setup' & PID=$!
if driver wait Warning 3000 >/dev/null 2>&1; then echo "demo: the Novell warning appeared" >&2; exit 1; fi
# The distributables are not built yet: the run fails on the missing archive,
# with the failed-install page and then the message.
driver wait "Setup incomplete" 30000 >/dev/null || { echo "demo: no failed-install page appeared" >&2; exit 1; }
sleep 1
"$SRC/tools/windriver/screenshot.sh" "$SHOT" "$BUILD"
echo "No warning: the install starts; without files.1 it shows the failed-install page ($SHOT). Pressing Finish."
driver click "Setup incomplete" Finish
driver wait "$TITLE" 30000 >/dev/null || { echo "demo: the install gave no message" >&2; exit 1; }
echo "The program says (box \"$TITLE\"):"
box_text "$TITLE"
echo "Answering OK."
driver click "$TITLE" OK
ended 20 || { echo "demo: the program did not end after the failed install" >&2; exit 1; }
[ "$RC" = 0 ] || { echo "demo: the program ended with status $RC" >&2; exit 1; }
echo "The program ended by itself (status 0)."

# --- 4. the distributables ------------------------------------------------
step "Building the distributables (Install.exe -b)"
OUT="$Z/ADMIN/quillon/build"
mkdir -p "$Z/kit"
echo "Harnwell kit 5.2" > "$Z/kit/H32V52.TXT"
cp "$LOADER" "$Z/kit/"
printf 'z:\\admin\\quillon\\build\r\n' > "$Z/setup/BUILD.INF"
if "$RUN" reg query "$KITROOT" >/dev/null 2>&1; then
    "$RUN" reg query "$KITKEY" /v "Search Path" >/dev/null 2>&1 && {
        echo "demo: $KITKEY already holds a \"Search Path\"; leaving it alone" >&2; exit 1; }
    KITSET=value
else
    KITSET=root
fi
"$RUN" reg add "$KITKEY" /v "Search Path" /d 'Z:\kit' /f >/dev/null 2>&1
echo "BUILD.INF: z:\\admin\\quillon\\build; the kit folder Z:\\kit is on the library search path."
"$RUN" 'Z:\setup\Install.exe' -b & PID=$!
BOXES=0
for _ in $(seq 120); do
    if driver wait 'class:#32770' 500 >/dev/null 2>&1; then
        BOXES=$((BOXES + 1))
        echo "The program says (box):"
        box_text 'class:#32770'
        echo "Answering OK."
        driver click 'class:#32770' OK >/dev/null 2>&1 || driver key 'class:#32770' enter >/dev/null 2>&1 || true
        sleep 0.5
    fi
    kill -0 "$PID" 2>/dev/null || { ended 5 || true; break; }
done
[ -z "$PID" ] || { echo "demo: the build did not end" >&2; exit 1; }
[ "$RC" = 0 ] || { echo "demo: the build ended with status $RC" >&2; exit 1; }
echo "The build ended (status 0) after $BOXES box(es). The distributables in Z:\\ADMIN\\quillon\\build:"
(cd "$OUT" && for f in *; do [ -f "$f" ] && printf '  %-12s %9d bytes\n' "$f" "$(stat -c %s "$f")"; done)
fail() { echo "demo: $*" >&2; exit 1; }
for f in setup.exe setup.1 files.1; do [ -s "$OUT/$f" ] || fail "the build made no $f"; done
# files.1: one entry for each of the project's files (the count leads the
# archive, 4 bytes little-endian).
WANT=$(grep -Ec '^  object [A-Za-z0-9_]+: (TInstallFile|TUninstallEXE)$' "$SRC/src/project/uInstMain.txt")
GOT=$(od -An -tu4 -N4 "$OUT/files.1" | tr -d ' ')
[ "$GOT" = "$WANT" ] || fail "files.1 holds $GOT entries, the project has $WANT files"
echo "files.1 holds $GOT entries, one for each of the project's $WANT files."
# setup.exe: the loader, then setup.1 and files.1, the 56-byte self-extract
# record with their places, and the 40-digit checksum.
SIZE=$(stat -c %s "$OUT/setup.exe")
LSIZE=$(stat -c %s "$LOADER")
S1=$(stat -c %s "$OUT/setup.1"); F1=$(stat -c %s "$OUT/files.1")
cmp -s -n "$LSIZE" "$LOADER" "$OUT/setup.exe" || fail "setup.exe does not start with the loader"
[ "$SIZE" = $((LSIZE + S1 + F1 + 56 + 40)) ] || fail "setup.exe is $SIZE bytes, not loader + setup.1 + files.1 + record + checksum"
[ "$(tail -c 96 "$OUT/setup.exe" | head -c 15 | tail -c 14)" = SELFEXTRACTING ] || fail "setup.exe has no self-extract record"
PLACES=$(tail -c 80 "$OUT/setup.exe" | head -c 16 | od -An -td4 | xargs)
[ "$PLACES" = "$LSIZE $((LSIZE + S1 - 1)) $((LSIZE + S1)) $((LSIZE + S1 + F1 - 1))" ] ||
    fail "the self-extract record places the archives at $PLACES"
SUM=$(tail -c 40 "$OUT/setup.exe")
[[ "$SUM" =~ ^[0-9A-F]{40}$ ]] || fail "setup.exe does not end with a checksum"
echo "setup.exe: the loader ($LSIZE bytes), setup.1 and files.1, the self-extract record, checksum $SUM."

step "Demo finished"
