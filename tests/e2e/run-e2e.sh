#!/usr/bin/env bash
# Runs the end-to-end tests in a Wine prefix and on a display of their own,
# so that they can re-point drive Z:, install the product and restart
# "Windows" without disturbing the other tests:
#   run-e2e.sh BUILD_DIR TEST_EXE [GTEST_ARGS...]
# 1. the prefix BUILD_DIR/e2e/prefix (made once), with the stand-in Novell
#    client library in its system folder, as on a machine with the client;
# 2. the sample product's source folder (with a large first file, so that a
#    copy can be cancelled while it runs) and its distributables, built with
#    Install.exe -b as the demo builds them;
# 3. a small disk (tmpfs, as root) or a read-only folder for the destination
#    that cannot be written;
# 4. as root, drive A: with changeable 1440k disks (tmpfs mounts under
#    BUILD_DIR/e2e/floppy, enough for the distributables' files.1), pointed
#    at the disk that a test writes into floppy/want;
# 5. the test program, told where the distributables and the sources are.
# The prefix's Wine server, the display and the small disk are ended on every
# way out.
set -uo pipefail

BUILD=$(cd "$1" && pwd)
EXE=$2
shift 2
ROOT="$BUILD/e2e"
export WINEPREFIX="$ROOT/prefix"
export WINE_RUN_DISPLAY_FILE="$ROOT/.xvfb-display"
RUN="$BUILD/wine-run.sh"
# never the display of the caller or of the other tests
unset DISPLAY WINE_RUN_OWN_DISPLAY
TREE="$ROOT/tree"
FULL="$ROOT/small-disk"
READONLY="$ROOT/read-only"
FLOPPY="$ROOT/floppy"
FLOPPY_SH="$(dirname "$0")/../engine/fixtures/floppy.sh"
MOUNTED=""

# shellcheck source=../../tools/sampledist.sh
source "$(dirname "$0")/../../tools/sampledist.sh"

TESTPID=""
finish() {
    [ -n "$TESTPID" ] && kill "$TESTPID" 2>/dev/null
    sample_restore
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$MOUNTED" ]; then umount "$FULL" 2>/dev/null || umount -l "$FULL" 2>/dev/null || true; fi
    [ -d "$READONLY" ] && chmod -R u+w "$READONLY" 2>/dev/null
    [ -d "$FLOPPY" ] && sh "$FLOPPY_SH" stop "$FLOPPY" >/dev/null 2>&1
    "$RUN" --stop >/dev/null 2>&1 || true
}
trap finish EXIT
trap 'exit 130' INT TERM

mkdir -p "$ROOT"
"$RUN" --setup || { echo "run-e2e: no Wine prefix" >&2; exit 1; }
SYS="$WINEPREFIX/drive_c/windows/system32"
cp "$BUILD/tools/CALWIN32.DLL" "$SYS/CALWIN32.DLL"

echo "run-e2e: building the distributables"
# 8 MB of random bytes and 120 MB of zeros: the copy form shows it in 4 KB
# steps, long enough for Cancel to be pressed while it is copied (the zeros
# cost the build and the archive next to nothing)
sample_layout "$TREE" $((8 * 1024 * 1024)) $((120 * 1024 * 1024)) || exit 1
if ! sample_build "$TREE" || ! sample_check "$TREE"; then
    echo "run-e2e: the distributables could not be built; the build said: $SAMPLE_BOXES" >&2
    exit 1
fi
sample_restore

export E2E_DIST="$TREE/ADMIN/quillon/build"
export E2E_TREE="$TREE"
export E2E_FULL_DISK="" E2E_READONLY_DIR=""
mountpoint -q "$FULL" 2>/dev/null && umount "$FULL" 2>/dev/null
rm -rf "$FULL" "$READONLY" 2>/dev/null
if [ "$(id -u)" = 0 ]; then
    mkdir -p "$FULL"
    if mount -t tmpfs -o size=256k tmpfs "$FULL" 2>/dev/null; then
        MOUNTED=1
        E2E_FULL_DISK="$FULL"
    fi
else
    mkdir -p "$READONLY" && chmod 555 "$READONLY" && E2E_READONLY_DIR="$READONLY"
fi

export E2E_FLOPPY="" E2E_FLOPPY_COUNT=0 E2E_LOADER="$SAMPLE_LOADER"
if [ "$(id -u)" = 0 ]; then
    # disk 1 holds setup.exe and setup.1 beside the start of files.1: the
    # volumes of files.1 need at most one disk more than it fills whole
    count=$(( $(stat -c %s "$E2E_DIST/files.1") / (1440 * 1024) + 2 ))
    sh "$FLOPPY_SH" stop "$FLOPPY" >/dev/null 2>&1
    sh "$FLOPPY_SH" start "$FLOPPY" 1440k "$count" "$WINEPREFIX"
    for _ in $(seq 100); do [ -e "$FLOPPY/ready" ] && break; sleep 0.1; done
    if [ -e "$FLOPPY/ready" ]; then
        E2E_FLOPPY="$FLOPPY" E2E_FLOPPY_COUNT=$count
    fi
fi

# in the background, so that a signal reaches the trap at once
"$RUN" "$EXE" "$@" & TESTPID=$!
wait "$TESTPID"
RC=$?
TESTPID=""
exit $RC
