#!/usr/bin/env bash
# The program's main job, end to end: build the sample project's
# distributables, then install them.
set -euo pipefail
BUILD=${1:-build}
echo "The install program is not built yet."
