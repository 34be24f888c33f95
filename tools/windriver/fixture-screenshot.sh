#!/bin/bash
# Opens the forms fixture of a build folder on its test display, waits for
# its main form, saves the screen as a PNG and closes the program again.
#   fixture-screenshot.sh BUILD_DIR OUT.png
set -e
build="${1:?usage: fixture-screenshot.sh BUILD_DIR OUT.png}"
out="${2:?usage: fixture-screenshot.sh BUILD_DIR OUT.png}"
here="$(cd "$(dirname "$0")" && pwd)"
run="$build/wine-run.sh"
driver="$build/tools/windriver/windriver.exe"
export FIXTURE_RTF="$here/../../tests/classlib/fixtures/forms_fixture.rtf"
"$run" "$build/tests/classlib/classlib_forms_fixture.exe" &
pid=$!
"$run" "$driver" wait "Forms Fixture Main" 20000 >/dev/null
sleep 1
"$here/screenshot.sh" "$out" "$build"
"$run" "$driver" click "Forms Fixture Main" "Close"
wait "$pid"
