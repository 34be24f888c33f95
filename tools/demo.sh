#!/usr/bin/env bash
# The program's main job, end to end, as far as the program goes today.
#   demo.sh BUILD_DIR
# 1. Lays out the sample product's source folder where the project looks for
#    it: drive Z: of the build folder's Wine prefix points, for the demo, at
#    BUILD_DIR/demo/drive-z, which holds \ADMIN\quillon\bin and
#    \ADMIN\quillon\install\data with small stand-in files, and \setup with
#    the setup program (the folder of the distributables).
# 2. Runs the setup program without the Novell client: prints its warning,
#    answers it, and checks that the program ends by itself without
#    installing.
# 3. Runs it again with the stand-in client library CALWIN32.DLL beside it:
#    the install component takes over and starts the install; prints the
#    message the program gives there, answers it, saves a screenshot of the
#    main form, and closes the program.
# Every box is answered through the window driver; exit status 0 when the
# program behaved so. Drive Z: is put back on every way out.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
RUN="$BUILD/wine-run.sh"
PREFIX="${WINEPREFIX:-$BUILD/wineprefix}"
DEMO="$BUILD/demo"
Z="$DEMO/drive-z"
TITLE="Installation of Tovak Quillon for NetWare"
SHOT="$DEMO/mainform.png"

for f in "$BUILD/src/project/Install.exe" "$BUILD/tools/CALWIN32.DLL" "$BUILD/tools/windriver/windriver.exe"; do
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
restore() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill "$PID" 2>/dev/null || true; fi
    ln -sfn "$OLD_Z" "$LINK"
    "$RUN" reg delete "$APPKEY" /f >/dev/null 2>&1 || true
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
driver wait "$TITLE" 30000 >/dev/null || { echo "demo: the install gave no message" >&2; exit 1; }
echo "No warning: the install starts, and the program says (box \"$TITLE\"):"
box_text "$TITLE"
echo "Answering OK."
driver click "$TITLE" OK
sleep 1
"$SRC/tools/windriver/screenshot.sh" "$SHOT" "$BUILD"
echo "Screenshot of the main form: $SHOT"
driver close class:TmainForm
ended 20 || { echo "demo: the program did not end when its main form was closed" >&2; exit 1; }
[ "$RC" = 0 ] || { echo "demo: the program ended with status $RC" >&2; exit 1; }
echo "Main form closed; the program ended (status 0)."

step "Demo finished"
