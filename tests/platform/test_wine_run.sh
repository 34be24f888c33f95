#!/bin/bash
# The build's own scripts, from outside Wine: the machine probe, and
# wine-run.sh when the prefix cannot be made and when it starts a display.
#   test_wine_run.sh SOURCE_DIR BUILD_DIR probe|prefix|display
# Exit status 77 when the case cannot be made on this machine (CTest: skipped).
set -u
SRC=$1 BUILD=$2 CASE=$3
WORK=$(mktemp -d "${TMPDIR:-/tmp}/platform_test_wine_run.XXXXXX")
PASS=0 FAIL=0 SKIP=0
XVFB=""
cleanup() { [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"; }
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
copy "$WORK/fails"
if out=$(env -u WINEPREFIX DISPLAY=:0 FAKE_FAIL=1 timeout 60 "$WORK/fails/wine-run.sh" --setup 2>&1); then
    bad "a prefix that cannot be made was reported as made"
else
    case "$out" in
        *"making the Wine prefix"*"wineboot -i"*"Exec format error"*) ok "the failure names the command and its message" ;;
        *) bad "the failure says: $out" ;;
    esac
fi
[ ! -e "$WORK/fails/wineprefix" ] && ok "the half-made prefix is removed" || bad "the half-made prefix was left"
# The next run starts clean and makes the prefix.
if env -u WINEPREFIX DISPLAY=:0 timeout 60 "$WORK/fails/wine-run.sh" --setup >/dev/null 2>&1 &&
   [ -f "$WORK/fails/wineprefix/.ready" ]; then
    ok "the next run makes the prefix"
else
    bad "the next run did not make the prefix"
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
}

case "$CASE" in
    probe|prefix|display) "$CASE" ;;
    *) echo "unknown case '$CASE'" >&2; exit 2 ;;
esac
echo "$PASS passed, $FAIL failed, $SKIP skipped"
[ "$FAIL" = 0 ] || exit 1
[ "$SKIP" = 0 ] || exit 77
exit 0
