#!/bin/sh
# Proof that a change left every picture, sample and saved byte alone.
#
#   tools/compare-renders.sh capture <build dir> <folder>
#       Writes the gallery (the unit tests' Gallery test) and the dumps of
#       bench/RuzelRenderDump (audio, note events, saved states) from a build into
#       <folder>: gallery/*.png and dump/*.
#   tools/compare-renders.sh compare <before folder> <after folder>
#       Compares two captures file by file: PNGs by their decoded pixels (ImageMagick),
#       everything else byte for byte. Lists every file missing on one side or
#       different, and exits non-zero on any.
#
# Capture the build before the change, then the build after it, and compare.
set -eu

usage() {
    echo "usage: $0 capture <build dir> <folder> | compare <before folder> <after folder>" >&2
    exit 2
}

capture_into() {
    build=$1
    out=$2
    [ -x "$build/tests/RuzelTests" ] && [ -x "$build/bench/RuzelRenderDump" ] \
        || { echo "$build has no tests/RuzelTests or bench/RuzelRenderDump: build it first" >&2; exit 1; }

    rm -rf "$out/gallery" "$out/dump"
    mkdir -p "$out/gallery" "$out/dump"

    # The Gallery test writes every registered image to <build>/gallery.
    rm -rf "$build/gallery"
    # Its output and the dump program's go to <folder>/capture.log, which is not compared.
    log=$out/capture.log
    xvfb-run -a "$build/tests/RuzelTests" --gtest_filter='Gallery.*' --gtest_brief=1 >"$log" 2>&1 \
        || { echo "the gallery test failed: see $log" >&2; exit 1; }
    cp "$build"/gallery/*.png "$out/gallery/"

    "$build/bench/RuzelRenderDump" "$out/dump" >>"$log" 2>&1 \
        || { echo "the dump program failed: see $log" >&2; exit 1; }

    echo "captured $(ls "$out/gallery" | wc -l) images and $(ls "$out/dump" | wc -l) dumps into $out"
}

# Lists the files of one capture, relative to it, one a line, sorted.
files() {
    (cd "$1" && find gallery dump -type f 2>/dev/null | LC_ALL=C sort)
}

compare_captures() {
    before=$1
    after=$2
    [ -d "$before" ] && [ -d "$after" ] || usage

    list=$(mktemp -d)
    trap 'rm -rf "$list"' EXIT
    files "$before" >"$list/before"
    files "$after" >"$list/after"

    failed=0
    LC_ALL=C comm -23 "$list/before" "$list/after" | while read -r f; do echo "missing after:  $f"; done
    LC_ALL=C comm -13 "$list/before" "$list/after" | while read -r f; do echo "missing before: $f"; done
    if ! cmp -s "$list/before" "$list/after"; then
        failed=1
    fi

    images=0
    buffers=0
    others=0
    for f in $(LC_ALL=C comm -12 "$list/before" "$list/after"); do
        case $f in
            *.png)
                # The number of pixels that differ in any way; an error (sizes differ,
                # unreadable) counts as different too.
                differing=$(compare -metric AE "$before/$f" "$after/$f" null: 2>&1 || true)
                if [ "$differing" = 0 ]; then
                    images=$((images + 1))
                else
                    echo "different:      $f ($differing pixels)"
                    failed=1
                fi
                ;;
            *)
                if cmp -s "$before/$f" "$after/$f"; then
                    case $f in
                        *.f32) buffers=$((buffers + 1)) ;;
                        *) others=$((others + 1)) ;;
                    esac
                else
                    echo "different:      $f"
                    failed=1
                fi
                ;;
        esac
    done

    if [ "$images" -eq 0 ] && [ "$buffers" -eq 0 ]; then
        echo "nothing to compare" >&2
        failed=1
    fi

    echo "$images images and $buffers buffers identical (and $others event and state files)"
    if [ "$failed" -ne 0 ]; then
        echo "DIFFERENT"
        exit 1
    fi
}

[ $# -eq 3 ] || usage
case $1 in
    capture) capture_into "$2" "$3" ;;
    compare) compare_captures "$2" "$3" ;;
    *) usage ;;
esac
