#!/bin/bash
# Saves the whole Xvfb screen of a build folder's test display as a PNG.
#   screenshot.sh OUT.png [BUILD_DIR]
# The display is the one wine-run.sh started for that build folder (or
# $DISPLAY when no build folder is given and it is set).
set -e
out="${1:?usage: screenshot.sh OUT.png [BUILD_DIR]}"
build="$2"
if [ -n "$build" ] && [ -f "$build/.xvfb-display" ]; then
    read -r num _ < "$build/.xvfb-display"
    export DISPLAY=":$num"
fi
[ -n "$DISPLAY" ] || { echo "screenshot.sh: no display" >&2; exit 1; }
xwd -root -silent | convert xwd:- "png:$out"
