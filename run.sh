#!/usr/bin/env bash
# Installs what is missing, builds the app alone (the tests need more packages and
# time, and test.sh builds them), and starts Ruzel Tarvolin with the given arguments.
set -euo pipefail
source "$(dirname "$0")/tools/setup-lib.sh"

ruzel_install_packages "${RUZEL_BUILD_PACKAGES[@]}"
ruzel_build_app
exec "$RUZEL_APP" "$@"
