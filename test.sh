#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
source "$(dirname "$0")/tools/setup-lib.sh"

ruzel_install_packages "${RUZEL_BUILD_PACKAGES[@]}" "${RUZEL_TEST_PACKAGES[@]}"
ruzel_build

cd "$RUZEL_BUILD_DIR"
if [ -n "${DISPLAY:-}" ]; then
    exec ctest --output-on-failure
else
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure
fi
