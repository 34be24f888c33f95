# The sample product's source folder and its distributables, shared by the
# demo and the end-to-end tests. Source this file; the functions use
#   RUN    the build folder's wine-run.sh (WINEPREFIX chooses the prefix)
#   BUILD  the build folder
# and leave what they changed in the prefix to sample_restore, which the
# caller runs on every way out (trap).
#
#   sample_layout TREE [BIG [ZEROS]]
#                              the tree that drive Z: shows while building:
#                              \ADMIN\quillon\bin and \ADMIN\quillon\install\data
#                              with stand-in files (VQUILLON.NLM of BIG random
#                              bytes, then ZEROS zero bytes, when BIG is given)
#                              and the kit's own uninstall.exe, the empty build folder
#                              \ADMIN\quillon\build, \setup with the setup
#                              program and \tools with the window driver
#   sample_build TREE          builds the distributables (Install.exe -b) into
#                              TREE/ADMIN/quillon/build, answering every box;
#                              the texts of the boxes in SAMPLE_BOXES
#   sample_check TREE          checks files.1's entry count and setup.exe's
#                              loader, self-extract record and checksum
#   sample_restore             puts drive Z: and the registry back
#   own_product_build DIR SET_FORM RESOURCE=FORM...
#                              an author's own product as the README's guide
#                              makes it: DIR/setup/Install.exe with each stored
#                              form FORM as its RESOURCE (TMAINFORM, the
#                              project; TLICENSEFORM, the licence page ...),
#                              put in by the program SET_FORM,
#                              BUILD.INF naming DIR/build, the kit's folder
#                              DIR/kit on the library search path of the
#                              prefix (a prefix of the caller's own), and the
#                              build, Install.exe -b, which must end with
#                              status 0 and no box and leave setup.exe,
#                              setup.1 and files.1; what the boxes said in
#                              SAMPLE_BOXES

SAMPLE_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SAMPLE_LOADER="$BUILD/src/loader/HarnwellLoadProgram.exe"
SAMPLE_UNINSTALLER="$BUILD/src/uninstall/uninstall.exe"
SAMPLE_PREFIX="${WINEPREFIX:-$BUILD/wineprefix}"
SAMPLE_OLD_Z=""
SAMPLE_KITSET=""
SAMPLE_PID=""
SAMPLE_BOXES=""
SAMPLE_PRODUCT_FILES=(VQUILLON.NLM vquillon.exe Vquillon.312 VQUILLON.HLP vquillon.GID vquillon.cnt)
SAMPLE_DATA_FILES=(uninstall.exe Readme.wri ShFolder.Exe)
# The build finds the kit through the development environment's library
# search path.
SAMPLE_KITROOT='HKCU\Software\QORN'
SAMPLE_KITKEY="$SAMPLE_KITROOT\\Workbench\\5.0\\Library"
# Wine handles the program's windows itself, as the display has no window
# manager to maximize the main form or to hide the message boxes.
SAMPLE_APPKEY='HKCU\Software\Wine\AppDefaults\Install.exe'

sample_fail() { echo "sampledist: $*" >&2; return 1; }

sample_layout() {
    local tree=$1 big=${2:-0} zeros=${3:-0} f
    [ -f "$SAMPLE_UNINSTALLER" ] || sample_fail "$SAMPLE_UNINSTALLER is missing; build first" || return 1
    rm -rf "$tree"
    mkdir -p "$tree/ADMIN/quillon/bin" "$tree/ADMIN/quillon/install/data" "$tree/ADMIN/quillon/build" \
        "$tree/setup" "$tree/tools"
    for f in "${SAMPLE_PRODUCT_FILES[@]}" "${SAMPLE_DATA_FILES[@]}"; do
        local dir="$tree/ADMIN/quillon/bin"
        case " ${SAMPLE_DATA_FILES[*]} " in *" $f "*) dir="$tree/ADMIN/quillon/install/data" ;; esac
        echo "Stand-in for $f of Tovak Quillon for NetWare 5.0" > "$dir/$f"
    done
    if [ "$big" -gt 0 ]; then
        head -c "$big" /dev/urandom > "$tree/ADMIN/quillon/bin/VQUILLON.NLM"
        if [ "$zeros" -gt 0 ]; then head -c "$zeros" /dev/zero >> "$tree/ADMIN/quillon/bin/VQUILLON.NLM"; fi
    fi
    # the product's uninstall program is the kit's own
    cp "$SAMPLE_UNINSTALLER" "$tree/ADMIN/quillon/install/data/uninstall.exe"
    printf '{\\rtf1\\ansi Licence of Tovak Quillon for NetWare 5.0 (stand-in).\\par}\n' \
        > "$tree/ADMIN/quillon/install/data/LICENSE.rtf"
    cp "$BUILD/src/project/Install.exe" "$tree/setup/"
    cp "$BUILD/tools/windriver/windriver.exe" "$tree/tools/"
}

# Points drive Z: of the prefix at TREE (put back by sample_restore).
sample_drive_z() {
    local link="$SAMPLE_PREFIX/dosdevices/z:"
    [ -n "$SAMPLE_OLD_Z" ] || SAMPLE_OLD_Z=$(readlink "$link" || echo /)
    ln -sfn "$1" "$link"
}

sample_restore() {
    if [ -n "$SAMPLE_PID" ] && kill -0 "$SAMPLE_PID" 2>/dev/null; then kill "$SAMPLE_PID" 2>/dev/null || true; fi
    SAMPLE_PID=""
    if [ -n "$SAMPLE_OLD_Z" ]; then
        ln -sfn "$SAMPLE_OLD_Z" "$SAMPLE_PREFIX/dosdevices/z:"
        SAMPLE_OLD_Z=""
    fi
    case "$SAMPLE_KITSET" in
        root) "$RUN" reg delete "$SAMPLE_KITROOT" /f >/dev/null 2>&1 || true ;;
        value) "$RUN" reg delete "$SAMPLE_KITKEY" /v "Search Path" /f >/dev/null 2>&1 || true ;;
    esac
    SAMPLE_KITSET=""
}

# Waits up to $1 seconds for SAMPLE_PID to end; its exit status in SAMPLE_RC.
sample_ended() {
    local _
    for _ in $(seq $(( $1 * 10 ))); do
        if ! kill -0 "$SAMPLE_PID" 2>/dev/null; then
            SAMPLE_RC=0
            wait "$SAMPLE_PID" || SAMPLE_RC=$?
            SAMPLE_PID=""
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The window driver, from the tree on drive Z:.
sample_driver() { "$RUN" 'Z:\tools\windriver.exe' "$@"; }

# The text of a message box, one line of it a line.
sample_box_text() { sample_driver text "$1" "Static:1" | sed 's/\r$//' | tr '\r' '\n'; }

sample_build() {
    local tree=$1 _ text
    [ -f "$SAMPLE_LOADER" ] || sample_fail "$SAMPLE_LOADER is missing; build first" || return 1
    mkdir -p "$tree/kit"
    echo "Harnwell kit 5.2" > "$tree/kit/H32V52.TXT"
    cp "$SAMPLE_LOADER" "$tree/kit/"
    printf 'z:\\admin\\quillon\\build\r\n' > "$tree/setup/BUILD.INF"
    sample_drive_z "$tree"
    "$RUN" reg add "$SAMPLE_APPKEY\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
    if "$RUN" reg query "$SAMPLE_KITROOT" >/dev/null 2>&1; then
        if "$RUN" reg query "$SAMPLE_KITKEY" /v "Search Path" >/dev/null 2>&1; then
            sample_fail "$SAMPLE_KITKEY already holds a \"Search Path\"; leaving it alone"
            return 1
        fi
        SAMPLE_KITSET=value
    else
        SAMPLE_KITSET=root
    fi
    "$RUN" reg add "$SAMPLE_KITKEY" /v "Search Path" /d 'Z:\kit' /f >/dev/null 2>&1
    "$RUN" 'Z:\setup\Install.exe' -b & SAMPLE_PID=$!
    SAMPLE_BOXES=""
    for _ in $(seq 240); do
        if sample_driver wait 'class:#32770' 500 >/dev/null 2>&1; then
            text=$(sample_box_text 'class:#32770' || true)
            SAMPLE_BOXES+="$text"$'\n'
            sample_driver click 'class:#32770' OK >/dev/null 2>&1 ||
                sample_driver key 'class:#32770' enter >/dev/null 2>&1 || true
            sleep 0.5
        fi
        kill -0 "$SAMPLE_PID" 2>/dev/null || { sample_ended 5 || true; break; }
    done
    [ -z "$SAMPLE_PID" ] || sample_fail "the build did not end" || return 1
    [ "$SAMPLE_RC" = 0 ] || sample_fail "the build ended with status $SAMPLE_RC" || return 1
    return 0
}

sample_check() {
    local out="$1/ADMIN/quillon/build" f want got size lsize s1 f1 places sum
    for f in setup.exe setup.1 files.1; do
        [ -s "$out/$f" ] || sample_fail "the build made no $f" || return 1
    done
    # files.1: one entry for each of the project's files (the count leads the
    # archive, 4 bytes little-endian).
    want=$(grep -Ec '^  object [A-Za-z0-9_]+: (TInstallFile|TUninstallEXE)$' "$SAMPLE_SRC/src/project/uInstMain.txt")
    got=$(od -An -tu4 -N4 "$out/files.1" | tr -d ' ')
    [ "$got" = "$want" ] || sample_fail "files.1 holds $got entries, the project has $want files" || return 1
    # setup.exe: the loader, then setup.1 and files.1, the 56-byte
    # self-extract record with their places, and the 40-digit checksum.
    size=$(stat -c %s "$out/setup.exe")
    lsize=$(stat -c %s "$SAMPLE_LOADER")
    s1=$(stat -c %s "$out/setup.1"); f1=$(stat -c %s "$out/files.1")
    cmp -s -n "$lsize" "$SAMPLE_LOADER" "$out/setup.exe" || sample_fail "setup.exe does not start with the loader" || return 1
    [ "$size" = $((lsize + s1 + f1 + 56 + 40)) ] ||
        sample_fail "setup.exe is $size bytes, not loader + setup.1 + files.1 + record + checksum" || return 1
    [ "$(tail -c 96 "$out/setup.exe" | head -c 15 | tail -c 14)" = SELFEXTRACTING ] ||
        sample_fail "setup.exe has no self-extract record" || return 1
    places=$(tail -c 80 "$out/setup.exe" | head -c 16 | od -An -td4 | xargs)
    [ "$places" = "$lsize $((lsize + s1 - 1)) $((lsize + s1)) $((lsize + s1 + f1 - 1))" ] ||
        sample_fail "the self-extract record places the archives at $places" || return 1
    sum=$(tail -c 40 "$out/setup.exe")
    [[ "$sum" =~ ^[0-9A-F]{40}$ ]] || sample_fail "setup.exe does not end with a checksum" || return 1
    SAMPLE_FILES_COUNT=$got
    SAMPLE_CHECKSUM=$sum
    SAMPLE_LOADER_SIZE=$lsize
    return 0
}

# A Unix path as a new prefix's drive Z: shows it.
own_winpath() { printf 'Z:%s' "${1//\//\\}"; }

own_product_build() {
    local own=$1 setform=$2 pid rc _ f pair
    shift 2
    mkdir -p "$own/setup" "$own/kit" "$own/build"
    cp "$BUILD/src/project/Install.exe" "$own/setup/Install.exe"
    for pair in "$@"; do
        "$RUN" "$setform" "$(own_winpath "$own/setup/Install.exe")" "${pair%%=*}" "$(own_winpath "${pair#*=}")" ||
            sample_fail "the stored form ${pair#*=} could not be put into the setup program" || return 1
    done
    printf '%s\r\n' "$(own_winpath "$own/build")" > "$own/setup/BUILD.INF"
    echo "Harnwell kit 5.2" > "$own/kit/H32V52.TXT"
    cp "$SAMPLE_LOADER" "$own/kit/"
    "$RUN" reg add "$SAMPLE_KITKEY" /v "Search Path" /d "$(own_winpath "$own/kit")" /f >/dev/null 2>&1 ||
        sample_fail "the kit's folder could not be put on the search path" || return 1
    # a box means that the build failed (it is answered, so that the program ends)
    "$RUN" "$(own_winpath "$own/setup/Install.exe")" -b & pid=$!
    SAMPLE_BOXES=""
    for _ in $(seq 2400); do
        kill -0 "$pid" 2>/dev/null || break
        if "$RUN" "$BUILD/tools/windriver/windriver.exe" wait 'class:#32770' 500 >/dev/null 2>&1; then
            SAMPLE_BOXES+="$("$RUN" "$BUILD/tools/windriver/windriver.exe" text 'class:#32770' Static:1 2>/dev/null | tr -d '\r') "
            "$RUN" "$BUILD/tools/windriver/windriver.exe" key 'class:#32770' enter >/dev/null 2>&1
            sleep 0.5
        fi
    done
    kill -0 "$pid" 2>/dev/null && { kill "$pid"; sample_fail "the build did not end"; return 1; }
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" = 0 ] && [ -z "$SAMPLE_BOXES" ] || sample_fail "the build ended with status $rc; it said: $SAMPLE_BOXES" || return 1
    for f in setup.exe setup.1 files.1; do
        [ -s "$own/build/$f" ] || sample_fail "the build wrote no $f into $own/build" || return 1
    done
}
