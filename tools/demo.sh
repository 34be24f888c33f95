#!/usr/bin/env bash
# The program's main job, end to end.
#   demo.sh BUILD_DIR
# The demo runs in a Wine prefix of its own, made afresh for every run
# (BUILD_DIR/demo/prefix), and shows the build folder's display. Its steps:
# 1. source:     the sample product's source folder, with small stand-in
#                files, in BUILD_DIR/demo/drive-z, which drive Z: shows while
#                the distributables are built;
# 2. warning:    the setup program without the Novell client warns and ends
#                by itself without installing;
# 3. build:      Install.exe -b builds the distributables (BUILD.INF names the
#                build folder Z:\ADMIN\quillon\build; the kit folder Z:\kit,
#                with its marker and the loader, is on the library search
#                path); files.1 and setup.exe are checked;
# 4. install:    with the client's library in the system folder, setup.exe is
#                started from a folder of its own (C:\Download) as a user
#                starts it; the wizard is walked page by page, with a
#                screenshot of each page and of the copy form, to Finish;
# 5. installed:  what the install left: the files, the shortcuts with their
#                targets, the Add/Remove Programs entry;
# 6. uninstall:  the command of that entry (the kit's uninstall.exe) started
#                as Windows starts it, its question answered Yes; what it
#                removed is listed and shown to be gone: the files and
#                shortcuts of its log, the folders, the help values, the key.
# Every window is answered through the window driver; exit status 0 when the
# program behaved so.
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
RUN="$BUILD/wine-run.sh"
DEMO="$BUILD/demo"
Z="$DEMO/drive-z"
SHOTS="$DEMO/screenshots"
export WINEPREFIX="$DEMO/prefix"
unset WINE_RUN_DISPLAY_FILE
TITLE="Installation of Tovak Quillon for NetWare"
PRODUCT="Tovak Quillon for NetWare 5.0"
ARP="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PRODUCT"

for f in "$BUILD/src/project/Install.exe" "$BUILD/tools/CALWIN32.DLL" "$BUILD/tools/windriver/windriver.exe" \
         "$BUILD/src/loader/HarnwellLoadProgram.exe"; do
    [ -f "$f" ] || { echo "demo: $f is missing; build first" >&2; exit 1; }
done
# shellcheck source=sampledist.sh
source "$(dirname "$0")/sampledist.sh"

step() { printf '\n== %s\n' "$*"; }
fail() { echo "demo: $*" >&2; exit 1; }
driver() { sample_driver "$@"; }
indent() { sed 's/\r$//; s/^/  | /'; }
finish() {
    sample_restore
    [ -n "${SETUP_PID:-}" ] && kill "$SETUP_PID" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
}
trap finish EXIT
trap 'exit 130' INT TERM

# The Unix path of a path on drive C: of the prefix.
unixpath() { local p="$WINEPREFIX/drive_c/${1#[Cc]:\\}"; printf '%s' "${p//\\//}"; }
# Whether a path on drive C: exists, its names compared without case as
# Windows compares them.
exists_c() {
    local cur="" part match parts
    IFS=/ read -ra parts <<< "$(unixpath "$1")"
    for part in "${parts[@]}"; do
        [ -n "$part" ] || continue
        if [ -e "$cur/$part" ]; then cur="$cur/$part"; continue; fi
        match=$(ls -A "$cur/" 2>/dev/null | grep -ixF -- "$part" | head -1)
        [ -n "$match" ] || return 1
        cur="$cur/$match"
    done
}
# Waits up to $2 seconds for the wizard window to show the page $1.
page() { driver wait "$1" "$(( ${2:-30} * 1000 ))" >/dev/null 2>&1; }
shot() {
    sleep 0.5
    "$SAMPLE_SRC/tools/windriver/screenshot.sh" "$SHOTS/$1.png" "$BUILD"
    echo "  screenshot: $SHOTS/$1.png"
}

demo_prefix() {
    step "A fresh Wine prefix for the demo"
    rm -rf "$DEMO"
    mkdir -p "$SHOTS"
    "$RUN" --setup
    echo "  $WINEPREFIX (Windows XP)"
}

demo_source() {
    step "The sample product's source folder, as drive Z:"
    # the first file is large, so that the copy form can be seen
    sample_layout "$Z" $((2 * 1024 * 1024)) || exit 1
    # Wine's programs start in a folder that every drive Z: of the demo shows
    cd "$Z"
    find ADMIN -type f | sort | sed 's|^|  Z:\\|; s|/|\\|g'
}

demo_warning() {
    step "Setup program without the Novell client"
    sample_drive_z "$Z"
    "$RUN" 'Z:\setup\Install.exe' '-sZ:\setup' & SAMPLE_PID=$!
    driver wait Warning 30000 >/dev/null || fail "no warning appeared"
    echo "The program warns (box \"Warning\"):"
    sample_box_text Warning | indent
    echo "Answering OK."
    driver click Warning OK
    sample_ended 20 || fail "the program did not end after the warning"
    [ "$SAMPLE_RC" = 1 ] || fail "the program ended with status $SAMPLE_RC, not 1 (not installed)"
    echo "The program ended by itself without installing (status 1)."
    sample_restore
}

demo_build() {
    step "Building the distributables (Install.exe -b)"
    echo "BUILD.INF: z:\\admin\\quillon\\build; the kit folder Z:\\kit is on the library search path."
    sample_build "$Z" || fail "the build failed; it said: $SAMPLE_BOXES"
    [ -z "$SAMPLE_BOXES" ] || { echo "The build said:"; printf '%s' "$SAMPLE_BOXES" | indent; }
    sample_restore
    local out="$Z/ADMIN/quillon/build"
    echo "The build ended (status 0). The distributables in Z:\\ADMIN\\quillon\\build:"
    (cd "$out" && for f in *; do [ -f "$f" ] && printf '  %-12s %9d bytes\n' "$f" "$(stat -c %s "$f")"; done)
    sample_check "$Z" || exit 1
    echo "files.1 holds $SAMPLE_FILES_COUNT entries, one for each of the project's files."
    echo "setup.exe: the loader ($SAMPLE_LOADER_SIZE bytes), setup.1 and files.1, the self-extract record," \
         "checksum $SAMPLE_CHECKSUM."
}

demo_install() {
    step "Installing from setup.exe, as a user does"
    local download="$WINEPREFIX/drive_c/Download"
    mkdir -p "$download"
    cp "$Z/ADMIN/quillon/build/setup.exe" "$download/"
    cp "$BUILD/tools/CALWIN32.DLL" "$WINEPREFIX/drive_c/windows/system32/"
    echo "The Novell client's library is in the system folder; setup.exe is in C:\\Download."
    # drive Z: shows the sample tree again, for the window driver in Z:\tools
    sample_drive_z "$Z"
    "$RUN" 'C:\Download\setup.exe' & SETUP_PID=$!

    page "Software license agreement" 60 || fail "no licence page; $(driver list 'class:#32770' 2>/dev/null)"
    echo "Page \"Software license agreement\": the licence that came with the setup:"
    driver list "Software license agreement" | grep -o '"Licence of[^"]*"' | indent || true
    shot 1-licence
    driver click "Software license agreement" "Accept >"

    page "Choose Destination Location" || fail "no destination page"
    echo "Page \"Choose Destination Location\": $(driver text "Choose Destination Location" Edit:0)"
    shot 2-destination
    driver click "Choose Destination Location" "Next >"

    page "Select folder in start menu" || fail "no start-menu page"
    echo "Page \"Select folder in start menu\": $(driver text "Select folder in start menu" Edit:0)"
    shot 3-start-menu
    driver click "Select folder in start menu" "Next >"

    if page "Copying installation files" 30; then
        echo "The copy form, while it copies:"
        driver list "Copying installation files" | grep -o '"[^"][^"]*"' | indent
        shot 4-copying
    else
        echo "(the copy form was gone before it could be seen)"
    fi

    page "Setup complete" 120 || fail "no success page; $(driver list 'class:#32770' 2>/dev/null)"
    echo "Page \"Setup complete\"."
    shot 5-complete
    driver click "Setup complete" Finish
    local rc=0 _
    for _ in $(seq 300); do kill -0 "$SETUP_PID" 2>/dev/null || break; sleep 0.1; done
    # the loader ended long ago; the install program ends after Finish
    for _ in $(seq 300); do driver find class:TmainForm 0 >/dev/null 2>&1 || break; sleep 0.1; done
    driver find class:TmainForm 0 >/dev/null 2>&1 && fail "the program did not end after Finish"
    wait "$SETUP_PID" || rc=$?
    SETUP_PID=""
    echo "Finish: the program ended."
}

demo_installed() {
    step "What was installed"
    local dest programs
    dest=$("$RUN" reg query "$ARP" /v Readme 2>/dev/null | sed -n 's/.*REG_SZ *//p' | tr -d '\r')
    dest=${dest%\\*}
    [ -n "$dest" ] || fail "no Add/Remove Programs entry"
    echo "Files in $dest:"
    (cd "$(unixpath "$dest")" && find . -type f | sort | while read -r f; do
        printf '  %-28s %6d bytes\n' "${f#./}" "$(stat -c %s "$f")"; done)
    programs=$("$RUN" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' /v Programs |
        sed -n 's/.*REG_SZ *//p' | tr -d '\r')
    echo "Shortcuts in $programs\\Tovak Quillon 5:"
    for f in "$(unixpath "$programs")/Tovak Quillon 5"/*; do
        local name target args
        name=$(basename "$f")
        { read -r target; read -r args; } < <(driver link "$programs\\Tovak Quillon 5\\$name" | tr -d '\r')
        printf '  %-16s -> %s %s\n' "$name" "$target" "$args"
    done
    echo "Add/Remove Programs entry ($ARP):"
    "$RUN" reg query "$ARP" | tr -d '\r' | grep REG_ | sed 's/^ */  /'
}

# The string values of a registry key, as "name<TAB>text" lines.
reg_values() {
    "$RUN" reg query "$1" 2>/dev/null | tr -d '\r' |
        sed -n 's/^    \([^ ].*[^ ]\) \{4\}REG_\(EXPAND_\)\{0,1\}SZ \{4\}\(.*\)$/\1\t\3/p'
}

uninstall_sample() {
    step "Uninstalling the sample product (its Add/Remove Programs command)"
    local command prog args files dest menu box f left=0 title="Uninstall $PRODUCT"
    command=$(reg_values "$ARP" | sed -n 's/^UninstallString\t//p')
    [ -n "$command" ] || fail "the entry of $PRODUCT has no UninstallString"
    echo "UninstallString: $command"
    prog=${command#\"}; prog=${prog%%\"*}; args=${command#"\"$prog\" "}
    # what the uninstall log lists: the files and the shortcuts
    files=$("$RUN" reg query "$ARP" 2>/dev/null | tr -d '\r' | grep -iE '\\(Files[0-9]*|ActiveX)$' |
        while IFS= read -r k; do reg_values "$k"; done | grep -E '^File[0-9]+'$'\t' | cut -f2 | sed 's/;[0-2]$//' || true)
    dest=${prog%\\*}; dest=${dest%\\*}   # the product's folder holds \Uninstall
    menu=$(printf '%s\n' "$files" | grep -i '\.lnk$' | head -1); menu=${menu%\\*}
    # shellcheck disable=SC2086  # the entry passes the name as separate words
    (cd "$WINEPREFIX/drive_c/windows" && exec "$RUN" "$prog" $args) & SAMPLE_PID=$!
    driver wait "$title" 30000 >/dev/null || fail "the uninstall program asked nothing"
    echo "The uninstall program asks (box \"$title\"):"
    sample_box_text "$title" | indent
    echo "Answering Yes."
    driver click "$title" Yes >/dev/null
    sleep 0.5
    driver wait "$title" 60000 >/dev/null || fail "the uninstall program gave no result"
    echo "It says:"
    sample_box_text "$title" | indent
    echo "Answering OK."
    driver click "$title" OK >/dev/null
    sample_ended 30 || fail "the uninstall program did not end"
    [ "$SAMPLE_RC" = 0 ] || fail "the uninstall program ended with status $SAMPLE_RC"
    # its own file and folders go after it has ended
    for _ in $(seq 300); do exists_c "$dest" || break; sleep 0.2; done

    echo "Removed:"
    while IFS= read -r f; do
        [ -n "$f" ] || continue
        if exists_c "$f"; then echo "  LEFT  $f"; left=1; else echo "  gone  $f"; fi
    done <<< "$files"
    # the folders that the install made: the product's, the one above it
    # (the maker's, below the program-files folder) and the start-menu folder
    for f in "$prog" "${prog%\\*}" "$dest" "${dest%\\*}" "$menu"; do
        if exists_c "$f"; then echo "  LEFT  $f"; left=1; else echo "  gone  $f"; fi
    done
    for f in VQUILLON.HLP VQUILLON.CNT; do
        if "$RUN" reg query 'HKLM\SOFTWARE\Microsoft\Windows\Help' /v "$f" >/dev/null 2>&1; then
            echo "  LEFT  help value $f"; left=1
        else
            echo "  gone  help value $f"
        fi
    done
    if "$RUN" reg query "$ARP" >/dev/null 2>&1; then echo "  LEFT  $ARP"; left=1; else echo "  gone  $ARP"; fi
    [ "$left" = 0 ] || fail "the uninstall left parts of the product"
    echo "Nothing of $PRODUCT is left."
}

demo_prefix
demo_source
demo_warning
demo_build
demo_install
demo_installed
uninstall_sample
step "Demo finished"
