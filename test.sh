#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the Release build's unit
# tests and end-to-end checks, then the sanitizer build's unit tests, its quit during an
# update check, and the saved-state and update-document fuzzing.
set -euo pipefail
source "$(dirname "$0")/tools/setup-lib.sh"

ruzel_install_packages "${RUZEL_BUILD_PACKAGES[@]}" "${RUZEL_TEST_PACKAGES[@]}"
ruzel_build
ruzel_build_sanitized

# The GUI tests need a display; a virtual one when there is none.
run_ctest() {
    local dir="$1"
    shift
    if [ -n "${DISPLAY:-}" ]; then
        (cd "$dir" && ctest --output-on-failure "$@")
    else
        (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure "$@")
    fi
}

status=0
run_ctest "$RUZEL_BUILD_DIR" || status=1
# The sanitized unit tests and the fuzz run side by side: each uses one core.
run_ctest "$RUZEL_SANITIZE_DIR" --parallel 2 || status=1
exit "$status"
