#!/usr/bin/env bash
# The road benchmark: what the user waits for, on the road the user takes.
#   road.sh BUILD_DIR PAYLOAD LABEL [STAGE_OUTPUT]
# An own product of the files of PAYLOAD (a folder of the install benchmark's
# payloads: every file below it, its subfolders the install's folders) is
# made as the README's guide says (tools/sampledist.sh's own_product_build,
# the stored form edited by bench/road_form.py with the end-to-end tests'
# form tool), built with Install.exe -b, and its setup.exe started from
# C:\Download and driven through the wizard by the window driver, in a Wine
# prefix of its own (BUILD_DIR/bench-road/prefix) on the benchmarks' display.
# Timed from outside, by the window driver's "time" (one process, polling
# every 2 ms without sending the program anything):
#   - the copy phase: from the last "Next >" (the start-menu page) to the
#     "Setup complete" page;
#   - the uninstall, started as its Add/Remove Programs UninstallString
#     starts it: from "Yes" in its question to its closing box (the program's
#     start and the wait for the question are left out and printed apart).
# Every installed byte is compared with the payload, and the product's
# folder must be gone after the uninstall. With STAGE_OUTPUT, the output of
# install_bench on the same payload, the road is set beside its install
# stage. The windows are Wine's own (Managed=N, as wine-run.sh sets it; the
# display has no window manager), so hiding a window costs no wait.
# Prints one "road" line; exit status 0 when everything was as it should be.
set -uo pipefail

BUILD=$(cd "$1" && pwd)
PAYLOAD=$(cd "$2" && pwd)
LABEL=$3
STAGE_OUT=${4:-}
HERE=$(cd "$(dirname "$0")" && pwd)
RUN="$BUILD/wine-run.sh"
ROAD="$BUILD/bench-road"
export WINEPREFIX="$ROAD/prefix"
OWN="$ROAD/product"
PRODUCT="Road $LABEL"
PRODUCT=${PRODUCT//[^A-Za-z0-9 ,.-]/}
TITLE="Uninstall $PRODUCT"
ARP="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PRODUCT"
DRIVER="$BUILD/tools/windriver/windriver.exe"
SETUP_PID=""

fail() { echo "road: $LABEL: $*" >&2; exit 1; }
finish() {
    [ -n "$SETUP_PID" ] && kill "$SETUP_PID" 2>/dev/null
    WINEPREFIX="$ROAD/prefix" wineserver -k >/dev/null 2>&1 || true
}
trap finish EXIT
trap 'exit 130' INT TERM
driver() { "$RUN" "$DRIVER" "$@"; }
# shellcheck source=../tools/sampledist.sh
source "$HERE/../tools/sampledist.sh"

for f in "$BUILD/src/project/Install.exe" "$BUILD/tests/e2e/set_form.exe" "$DRIVER" "$BUILD/tools/CALWIN32.DLL"; do
    [ -f "$f" ] || fail "$f is missing; build first"
done
COUNT=$(find "$PAYLOAD" -type f | wc -l)
[ "$COUNT" -gt 0 ] || fail "no files in $PAYLOAD"

# The prefix: made once by wine-run.sh, the product of an earlier run taken away.
mkdir -p "$ROAD"
"$RUN" --setup >/dev/null || fail "no Wine prefix"
[ "$(readlink "$WINEPREFIX/dosdevices/z:")" = / ] || fail "drive Z: of $WINEPREFIX does not show /"
cp "$BUILD/tools/CALWIN32.DLL" "$WINEPREFIX/drive_c/windows/system32/CALWIN32.DLL"
"$RUN" reg delete "$ARP" /f >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX/drive_c/Program Files/Harnwell Road" "$WINEPREFIX/drive_c/Download"

# The product: its files, the setup's own files, the stored form, the build.
rm -rf "$OWN"
mkdir -p "$OWN/setup-files"
printf '{\\rtf1\\ansi Licence of %s.\\par}\n' "$PRODUCT" > "$OWN/setup-files/License.rtf"
cp "$BUILD/src/uninstall/uninstall.exe" "$OWN/setup-files/uninstall.exe"
echo "Stand-in for the shell-folder redistributable" > "$OWN/setup-files/ShFolder.Exe"
python3 "$HERE/road_form.py" "$SAMPLE_SRC/src/project/uInstMain.txt" "$OWN/uInstMain.txt" "$PAYLOAD" \
    "$(own_winpath "$PAYLOAD")" "$(own_winpath "$OWN/setup-files")" "$PRODUCT" >/dev/null ||
    fail "the stored form could not be made"
B0=$(date +%s.%N)
own_product_build "$OWN" "$BUILD/tests/e2e/set_form.exe" "TMAINFORM=$OWN/uInstMain.txt" || fail "the build failed"
B1=$(date +%s.%N)

# The install, as a user starts it.
mkdir -p "$WINEPREFIX/drive_c/Download"
cp "$OWN/build/setup.exe" "$WINEPREFIX/drive_c/Download/"
"$RUN" 'C:\Download\setup.exe' & SETUP_PID=$!
driver wait "Software license agreement" 120000 >/dev/null || fail "no licence page"
driver click "Software license agreement" "Accept >" >/dev/null
driver wait "Choose Destination Location" 30000 >/dev/null || fail "no destination page"
DEST=$(driver text "Choose Destination Location" Edit:0 | tr -d '\r')
driver click "Choose Destination Location" "Next >" >/dev/null
driver wait "Select folder in start menu" 30000 >/dev/null || fail "no start-menu page"
COPY=$(driver time "Select folder in start menu" "Next >" "Setup complete" 1800000 | tr -d '\r') ||
    fail "no \"Setup complete\" page"
driver click "Setup complete" Finish >/dev/null
for _ in $(seq 600); do driver find class:TmainForm 0 >/dev/null 2>&1 || break; sleep 0.1; done
driver find class:TmainForm 0 >/dev/null 2>&1 && fail "the setup program did not end after Finish"
wait "$SETUP_PID" 2>/dev/null
SETUP_PID=""

# Every file where it belongs, byte for byte.
UDEST="$WINEPREFIX/drive_c/${DEST#[Cc]:\\}"
UDEST=${UDEST//\\//}
BAD=$(diff -rq "$PAYLOAD" "$UDEST" 2>&1 | grep -v "^Only in $UDEST" | head -3)
[ -z "$BAD" ] || fail "the installed files differ from the payload: $BAD"

# The uninstall, as Add/Remove Programs starts it.
COMMAND=$("$RUN" reg query "$ARP" /v UninstallString 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ -n "$COMMAND" ] || fail "no UninstallString under $ARP"
PROG=${COMMAND#\"}; PROG=${PROG%%\"*}; ARGS=${COMMAND#"\"$PROG\" "}
U0=$(date +%s.%N)
# shellcheck disable=SC2086  # the entry passes the name as separate words
(cd "$WINEPREFIX/drive_c/windows" && exec "$RUN" "$PROG" $ARGS) & SETUP_PID=$!
driver wait "$TITLE" 60000 >/dev/null || fail "the uninstall program asked nothing"
U1=$(date +%s.%N)
REMOVE=$(driver time "$TITLE" Yes "$TITLE" 1800000 | tr -d '\r') || fail "the uninstall program gave no result"
SAID=$(driver text "$TITLE" Static:1 | tr -d '\r')
driver click "$TITLE" OK >/dev/null
for _ in $(seq 300); do kill -0 "$SETUP_PID" 2>/dev/null || break; sleep 0.1; done
URC=0
wait "$SETUP_PID" || URC=$?
SETUP_PID=""
[ "$URC" = 0 ] || fail "the uninstall program ended with status $URC: $SAID"
for _ in $(seq 100); do [ -e "$UDEST" ] || break; sleep 0.2; done
[ -e "$UDEST" ] && fail "the uninstall left $DEST"

awk -v label="$LABEL" -v n="$COUNT" -v copy="$COPY" -v remove="$REMOVE" -v b="$B1 - $B0" \
    -v start="$U1 - $U0" -v stagefile="$STAGE_OUT" 'BEGIN {
    split(b, t, " - "); b = t[1] - t[2]
    split(start, t, " - "); start = t[1] - t[2]
    stage = 0
    if (stagefile != "")
        while ((getline line < stagefile) > 0) {
            sub(/\r$/, "", line)
            if (line ~ /^3\. install run/ && match(line, /[0-9.]+ s$/)) stage = substr(line, RSTART, RLENGTH - 2) + 0
        }
    printf "road %s: %d files; copy phase %.3f s (%.0f us/file)", label, n, copy / 1000, copy * 1000 / n
    if (stage > 0) printf ", %.2f x install_bench'\''s stage (%.3f s, target 1.10)", copy / 1000 / stage, stage
    printf "; uninstall %.3f s (%.0f us/file, from \"Yes\" to its closing box; its start and question %.1f s)", \
        remove / 1000, remove * 1000 / n, start
    printf "; -b %.1f s; Managed=N\n", b
}'
