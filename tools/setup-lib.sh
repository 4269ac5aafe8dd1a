# Shared set-up for run.sh and test.sh: one dependency list, one build.
# Sourced, not run.

RUZEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUZEL_BUILD_DIR="$RUZEL_ROOT/build"
# The tests' second build: clang with ASan and UBSan, and the state fuzz target.
RUZEL_SANITIZE_DIR="$RUZEL_ROOT/build-sanitize"
RUZEL_APP="$RUZEL_BUILD_DIR/RuzelTarvolin_artefacts/Release/Standalone/Ruzel Tarvolin"

# What the build needs. juce-modules-source brings JUCE and its CMake package
# (with juceaide); the -dev packages are the headers the modules compile against,
# Expat checks saved states and the settings files, nlohmann-json reads the update document.
RUZEL_BUILD_PACKAGES=(
    cmake g++ make pkg-config
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev
    libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    libvorbis-dev libogg-dev libflac-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
    libexpat1-dev nlohmann-json3-dev
)

# Extra for the tests: GoogleTest, a virtual display for the GUI tests; for the
# end-to-end checks a dummy JACK server, a recorder, numpy for the analysis,
# ImageMagick and the X utilities for the screenshots, xdotool for real key
# presses and clicks, and tesseract to read menus off the screen as a user would;
# python3-xlib for tools/time-startup.sh (the window's map and first paint);
# for the sanitizer build clang with its sanitizer and libFuzzer runtimes, and for
# its quit during an update check private namespaces (unshare, mount, ip); debootstrap
# for tools/check-fresh-debian.sh.
RUZEL_TEST_PACKAGES=(
    libgtest-dev xvfb xauth
    jackd2 jack-capture python3-numpy python3-xlib imagemagick x11-utils xdotool
    tesseract-ocr tesseract-ocr-eng
    clang libclang-rt-14-dev
    util-linux mount iproute2
    debootstrap
)

ruzel_missing_packages() {
    local pkg
    for pkg in "$@"; do
        if [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != "installed" ]; then
            printf '%s\n' "$pkg"
        fi
    done
}

# Installs only what is missing; apt is not touched when everything is present.
ruzel_install_packages() {
    local missing
    mapfile -t missing < <(ruzel_missing_packages "$@")
    [ "${#missing[@]}" -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)

    echo "Installing: ${missing[*]}"
    # jackd2 asks about real-time limits; answer it up front.
    echo 'jackd2 jackd/tweak_rt_limits boolean false' | "${sudo[@]}" debconf-set-selections 2>/dev/null || true
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures and builds one build directory: ruzel_configure_and_build DIR ARGS...
# All its targets, or only those named in RUZEL_TARGETS; all cores unless RUZEL_JOBS
# says otherwise; ccache when it is there.
ruzel_configure_and_build() {
    local dir="$1"
    shift
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # juce_core stamps __DATE__/__TIME__; without this ccache never hits.
        export CCACHE_SLOPPINESS=time_macros
        # Paths inside the checkout are hashed relative to it, so that other
        # checkouts share the cached objects.
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$RUZEL_ROOT}"
    fi
    local targets=()
    read -ra targets <<< "${RUZEL_TARGETS:-}"
    [ "${#targets[@]}" -gt 0 ] && targets=(--target "${targets[@]}")
    cmake -S "$RUZEL_ROOT" -B "$dir" "${launcher[@]}" "$@"
    cmake --build "$dir" --parallel "${RUZEL_JOBS:-$(nproc)}" "${targets[@]}"
}

# The app alone in build/, Release, for run.sh: the tests stay off, so the build
# packages suffice. It shares the folder with ruzel_build, which turns them on again.
ruzel_build_app() {
    RUZEL_TARGETS=RuzelTarvolin_Standalone \
        ruzel_configure_and_build "$RUZEL_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
}

# Everything in build/, Release: the app, the tests and the benchmarks.
ruzel_build() {
    ruzel_configure_and_build "$RUZEL_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
}

# The sanitizer build in build-sanitize/, all of it compiled by clang.
ruzel_build_sanitized() {
    CC=clang CXX=clang++ ruzel_configure_and_build "$RUZEL_SANITIZE_DIR" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUZEL_FUZZ=ON
}
