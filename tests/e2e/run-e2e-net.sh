#!/usr/bin/env bash
# Runs the end-to-end tests of the net distributions in a Wine prefix and on
# a display of their own:
#   run-e2e-net.sh BUILD_DIR TEST_EXE SET_FORM_EXE [GTEST_ARGS...]
# 1. the prefix BUILD_DIR/e2e-net/prefix (made once), with the stand-in
#    Novell client library in its system folder;
# 2. a loopback address for this run, on which the test's HTTP and FTP
#    servers will listen;
# 3. two builds of the sample product, each from a copy of the setup program
#    whose stored project is changed before the build: a web distribution
#    fetched over HTTP, and a traditional-net one whose program module and
#    readme come over FTP;
# 4. the test program, told the address and where the builds are.
# The prefix's Wine server and the display are ended on every way out.
set -uo pipefail

BUILD=$(cd "$1" && pwd)
EXE=$2
SET_FORM=$3
shift 3
ROOT="$BUILD/e2e-net"
export WINEPREFIX="$ROOT/prefix"
export WINE_RUN_DISPLAY_FILE="$ROOT/.xvfb-display"
RUN="$BUILD/wine-run.sh"
unset DISPLAY WINE_RUN_OWN_DISPLAY
# the servers are on loopback addresses; no proxy stands between
unset http_proxy https_proxy ftp_proxy HTTP_PROXY HTTPS_PROXY FTP_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

# shellcheck source=../../tools/sampledist.sh
source "$(dirname "$0")/../../tools/sampledist.sh"

finish() {
    sample_restore
    wineserver -k >/dev/null 2>&1 || true
    "$RUN" --stop >/dev/null 2>&1 || true
}
trap finish EXIT
trap 'exit 130' INT TERM

mkdir -p "$ROOT"
"$RUN" --setup || { echo "run-e2e-net: no Wine prefix" >&2; exit 1; }
cp "$BUILD/tools/CALWIN32.DLL" "$WINEPREFIX/drive_c/windows/system32/CALWIN32.DLL"

# 127.210.0.1 and up: apart from the addresses that the other tests' servers take
HOST="127.$((210 + $$ % 40)).$(( ($$ / 40) % 250 + 1 )).1"
export E2E_NET_HOST=$HOST

winpath() { echo "Z:$(echo "$1" | sed 's|/|\\|g')"; }

# net_form VARIANT: the stored project of that variant on standard output.
net_form() {
    local protocol=ipHTTP net_files=""
    if [ "$1" = tnet ]; then protocol=ipFTP; net_files="1 4"; fi
    awk -v q="'" -v host="$HOST" -v protocol="$protocol" -v kind="$([ "$1" = web ] && echo dtWeb || echo dtTraditionalNet)" \
        -v ids="$net_files" '
        BEGIN { n = split(ids, want, " "); for (i = 1; i <= n; i++) net["    UniqueID = " want[i]] = 1 }
        $0 == "  object Install1: TInstall" {
            print "  object E2ENetLocation: TNetInstallLocation"
            print "    LoginInformation.Hostname = " q host q
            print "    LoginInformation.Protocol = " protocol
            print "  end"
        }
        $0 == "    UseLoadingProgram = True" { print; print "    DistributeType = " kind; print "    NetLocation = E2ENetLocation"; next }
        ($0 in net) { print "    Net = True" }
        { print }' "$SAMPLE_SRC/src/project/uInstMain.txt"
}

for variant in web tnet; do
    tree="$ROOT/$variant"
    echo "run-e2e-net: building the $variant distribution"
    # 2 MB of random bytes in the program module: a transfer long enough to be cut
    sample_layout "$tree" $((2 * 1024 * 1024))
    net_form "$variant" > "$ROOT/$variant-form.txt"
    if ! "$RUN" "$SET_FORM" "$(winpath "$tree/setup/Install.exe")" TMAINFORM "$(winpath "$ROOT/$variant-form.txt")"; then
        echo "run-e2e-net: the $variant project could not be put into the setup program" >&2
        exit 1
    fi
    if ! sample_build "$tree"; then
        echo "run-e2e-net: the $variant distribution could not be built; the build said: $SAMPLE_BOXES" >&2
        exit 1
    fi
    sample_restore
    if [ -n "$SAMPLE_BOXES" ]; then
        echo "run-e2e-net: the $variant build said: $SAMPLE_BOXES" >&2
        exit 1
    fi
done
export E2E_NET_WEB_TREE="$ROOT/web" E2E_NET_TNET_TREE="$ROOT/tnet"

"$RUN" "$EXE" "$@"
