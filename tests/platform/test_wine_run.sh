#!/bin/bash
# The build's own scripts, from outside Wine: the machine probe, and
# wine-run.sh when the prefix cannot be made, when it is given a prefix or a
# folder of somebody else's, and when it starts a display.
#   test_wine_run.sh SOURCE_DIR BUILD_DIR probe|prefix|foreign|display
# Exit status 77 when the case cannot be made on this machine (CTest: skipped).
set -u
SRC=$1 BUILD=$2 CASE=$3
WORK=$(mktemp -d "${TMPDIR:-/tmp}/platform_test_wine_run.XXXXXX")
PASS=0 FAIL=0 SKIP=0
XVFB=""
cleanup() { [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"; }
# A display of the test's own, for the cases that do not test the display:
# the script checks that a display it is given can be opened.
test_display() {
    command -v Xvfb >/dev/null || { echo "skipped: no Xvfb for a display to run wine-run.sh on"; exit 77; }
    local num=$(( 200 + $$ % 300 ))
    while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
    Xvfb ":$num" -screen 0 640x480x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    XVFB=$!
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$num" ] && break; sleep 0.05; done
    export DISPLAY=":$num"
}
trap cleanup EXIT
ok()   { echo "ok: $*"; PASS=$((PASS + 1)); }
bad()  { echo "FAILED: $*"; FAIL=$((FAIL + 1)); }
skip() { echo "skipped: $*"; SKIP=$((SKIP + 1)); }

# --- the probe ---------------------------------------------------------------
probe() {
local P="$WORK/probe"
mkdir -p "$P"
for want in 32 64; do
    got=$(cd "$P" && KIT_ARCH=$want sh "$SRC/cmake/probe-arch.sh")
    [ "$got" = "$want" ] && ok "KIT_ARCH=$want overrides the probe" || bad "KIT_ARCH=$want gave '$got'"
done
if out=$(cd "$P" && KIT_ARCH=86 sh "$SRC/cmake/probe-arch.sh" 2>&1); then
    bad "KIT_ARCH=86 was taken: '$out'"
else
    case "$out" in *"must be 32 or 64"*) ok "a wrong KIT_ARCH is refused with a message" ;;
                   *) bad "a wrong KIT_ARCH gave '$out'" ;; esac
fi
got=$(cd "$P" && env -u KIT_ARCH sh "$SRC/cmake/probe-arch.sh")
if [ -x /lib/ld-linux.so.2 ]; then
    if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then want=32; else want=64; fi
    [ "$got" = "$want" ] && ok "the probe says $got, as the 32-bit loader does" || bad "the probe says $got, the 32-bit loader $want"
else
    skip "no 32-bit loader installed to check the probe's answer ($got) against"
fi
[ -z "$(ls -A "$P")" ] && ok "the probe leaves no file behind" || bad "the probe left $(ls -A "$P")"
}

# --- a copy of the build's wine-run.sh working in its own folder --------------
# FAKE_WINE stands for Wine: it fails when FAKE_FAIL is set, else it makes a
# prefix folder.
cat > "$WORK/fake-wine" <<'FAKE'
#!/bin/sh
mkdir -p "$WINEPREFIX/drive_c"
if [ -n "${FAKE_FAIL:-}" ]; then echo "cannot execute binary file: Exec format error" >&2; exit 126; fi
exit 0
FAKE
chmod +x "$WORK/fake-wine"
copy() {   # copy DIR: wine-run.sh for build folder DIR, with the fake Wine
    mkdir -p "$1"
    sed -e "s|^BUILD_DIR=.*|BUILD_DIR='$1'|" -e "s|^\( *\)WINE=.*|\1WINE=$WORK/fake-wine|" \
        -e "s|^\( *\)WINESERVER=.*|\1WINESERVER=true|" "$BUILD/wine-run.sh" > "$1/wine-run.sh"
    chmod +x "$1/wine-run.sh"
}

prefix() {
test_display
copy "$WORK/fails"
if out=$(env -u WINEPREFIX FAKE_FAIL=1 timeout 60 "$WORK/fails/wine-run.sh" --setup 2>&1); then
    bad "a prefix that cannot be made was reported as made"
else
    case "$out" in
        *"making the Wine prefix"*"wineboot -i"*"Exec format error"*) ok "the failure names the command and its message" ;;
        *) bad "the failure says: $out" ;;
    esac
fi
[ ! -e "$WORK/fails/wineprefix" ] && ok "the half-made prefix is removed" || bad "the half-made prefix was left"
# The next run starts clean and makes the prefix.
if env -u WINEPREFIX timeout 60 "$WORK/fails/wine-run.sh" --setup >/dev/null 2>&1 &&
   [ -f "$WORK/fails/wineprefix/.ready" ]; then
    ok "the next run makes the prefix"
else
    bad "the next run did not make the prefix"
fi
}

# A WINEPREFIX of the caller's: a Wine prefix of somebody else's is used and
# never deleted, nor is any other folder that the script did not make; a
# missing or empty folder gets a prefix; a half-made prefix of the script's
# own is made again.
foreign() {
test_display
copy "$WORK/runner"
local run="$WORK/runner/wine-run.sh" F="$WORK/theirs" N="$WORK/notaprefix"
mkdir -p "$F/drive_c/users/me" "$N"
echo "chapter one" > "$F/drive_c/users/me/thesis.txt"
echo "WINE REGISTRY Version 2" > "$F/system.reg"
echo "notes" > "$N/notes.txt"
if WINEPREFIX=$F timeout 60 "$run" --setup >/dev/null 2>&1 && WINEPREFIX=$F timeout 60 "$run" 'C:\prog.exe' >/dev/null 2>&1; then
    ok "a Wine prefix of somebody else's is used"
else
    bad "a Wine prefix of somebody else's was not used"
fi
[ "$(cat "$F/drive_c/users/me/thesis.txt" 2>/dev/null)" = "chapter one" ] &&
    ok "the user's file in that prefix survives" || bad "the user's file in a foreign prefix is gone"
[ ! -e "$F/.ready" ] && [ ! -e "$F/.wine-run-made" ] &&
    ok "nothing is written into a foreign prefix" || bad "the script marked a foreign prefix: $(ls -A "$F")"
if out=$(WINEPREFIX=$N timeout 60 "$run" --setup 2>&1); then
    bad "a folder that is no Wine prefix was taken as one"
else
    case "$out" in *"neither a Wine prefix nor an empty folder"*) ok "a folder that is no Wine prefix is refused with a message" ;;
                   *) bad "a folder that is no Wine prefix gave: $out" ;; esac
fi
[ "$(cat "$N/notes.txt" 2>/dev/null)" = notes ] && [ "$(ls -A "$N")" = notes.txt ] &&
    ok "that folder is left as it was" || bad "that folder was changed: $(ls -A "$N")"
mkdir -p "$WORK/empty"
for dir in "$WORK/empty" "$WORK/missing/prefix"; do
    if WINEPREFIX=$dir timeout 60 "$run" --setup >/dev/null 2>&1 && [ -f "$dir/.ready" ] && [ -d "$dir/drive_c" ]; then
        ok "a prefix is made in ${dir#"$WORK"/}"
    else
        bad "no prefix was made in ${dir#"$WORK"/}"
    fi
done
# A run killed while making the prefix leaves the mark without .ready.
rm "$WORK/empty/.ready"; echo half > "$WORK/empty/drive_c/left-over"
if WINEPREFIX=$WORK/empty timeout 60 "$run" --setup >/dev/null 2>&1 &&
   [ -f "$WORK/empty/.ready" ] && [ ! -e "$WORK/empty/drive_c/left-over" ]; then
    ok "a half-made prefix of the script's own is made again"
else
    bad "a half-made prefix of the script's own was not made again"
fi
}

# The display it starts must not hold the lock: a later run would wait for it.
display() {
if command -v Xvfb >/dev/null && command -v flock >/dev/null; then
    copy "$WORK/display"
    env -u WINEPREFIX -u DISPLAY -u WINE_RUN_OWN_DISPLAY timeout 60 "$WORK/display/wine-run.sh" --setup >/dev/null 2>&1
    read -r _ XVFB < "$WORK/display/.xvfb-display" 2>/dev/null || XVFB=""
    if [ -z "$XVFB" ] || ! kill -0 "$XVFB" 2>/dev/null; then
        bad "no display was started"
    else
        if ls -l "/proc/$XVFB/fd" 2>/dev/null | grep -q "\.wine-run\.lock"; then
            bad "the display holds the lock"
        else
            ok "the display does not hold the lock"
        fi
        if timeout 10 flock "$WORK/display/.wine-run.lock" true; then ok "the lock is free after setup"
        else bad "the lock is still held after setup"; fi
        env -u WINEPREFIX timeout 30 "$WORK/display/wine-run.sh" --stop
        for _ in $(seq 50); do kill -0 "$XVFB" 2>/dev/null || break; sleep 0.1; done
        kill -0 "$XVFB" 2>/dev/null && bad "--stop left the display running" || ok "--stop ends the display"
        XVFB=""
    fi
else
    skip "Xvfb or flock missing: the display's lock cannot be checked"
fi
# A display that is named but cannot be opened is said to be so.
copy "$WORK/nodisplay"
num=999
while [ -e "/tmp/.X11-unix/X$num" ]; do num=$((num + 1)); done
if out=$(env -u WINEPREFIX -u WINE_RUN_OWN_DISPLAY DISPLAY=":$num" timeout 60 "$WORK/nodisplay/wine-run.sh" --setup 2>&1); then
    bad "a display that cannot be opened was taken"
else
    case "$out" in *"DISPLAY=:$num cannot be opened"*) ok "a display that cannot be opened is named in a message" ;;
                   *) bad "a display that cannot be opened gave: $out" ;; esac
fi
}

case "$CASE" in
    probe|prefix|foreign|display) "$CASE" ;;
    *) echo "unknown case '$CASE'" >&2; exit 2 ;;
esac
echo "$PASS passed, $FAIL failed, $SKIP skipped"
[ "$FAIL" = 0 ] || exit 1
[ "$SKIP" = 0 ] || exit 77
exit 0
