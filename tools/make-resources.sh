#!/usr/bin/env bash
# Regenerates the committed files under resources/: the piano samples, the
# UI font, the wordmark and their licence texts. The build only embeds the
# results, so this is needed only when one of them has to change.
#
# Needs: fluidsynth, fluid-soundfont-gm, vorbis-tools, imagemagick, python3,
# npm (with registry access) and file.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out="$here/../resources"

soundfont=${SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
soundfont_copyright=/usr/share/doc/fluid-soundfont-gm/copyright
font_package=@expo-google-fonts/space-grotesk@0.4.1   # pinned so reruns get the same font
python=${PYTHON:-python3}

# One gain for every note, so the layers keep their relative levels; chosen so
# the loudest hard note peaks a few dB under full scale (the helper rejects clipping).
synth_gain=2.5
hard_velocity=110
soft_velocity=45
# Puts the 66 samples at roughly 1.5 MB.
ogg_quality=0.75

# Sampled keys: most are in both layers, every B is hard only, and two keys
# are soft only.
both_notes="21 24 27 30 33 36 39 42 48 51 54 57 63 66 69 72 75 78 81 84 87 90 93 96 99 102 105 108"
hard_notes="$both_notes 23 35 47 59 71 83 95 107"
soft_notes="$both_notes 45 60"

for tool in fluidsynth oggenc convert identify npm file "$python"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
[[ -r $soundfont ]] || { echo "missing soundfont: $soundfont" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out/piano"

render() {   # note velocity layer serial
    local name
    name=$(printf 'p%03d_%s' "$1" "$3")
    "$python" "$here/piano-note.py" midi "$1" "$2" "$tmp/$name.mid"
    # Reverb and chorus off: the samples stay dry and the tail trim hears only the piano.
    fluidsynth -n -i -q -R 0 -C 0 -g "$synth_gain" -r 44100 -T wav -O s16 -E little \
        -F "$tmp/$name.wav" "$soundfont" "$tmp/$name.mid" >/dev/null
    "$python" "$here/piano-note.py" finish "$tmp/$name.wav" "$tmp/$name.mono.wav"
    # A fixed stream serial keeps reruns byte-identical.
    oggenc -Q -q "$ogg_quality" -s "$4" -o "$out/piano/$name.ogg" "$tmp/$name.mono.wav"
    echo "piano/$name.ogg"
}

rm -f "$out"/piano/p*_hard.ogg "$out"/piano/p*_soft.ogg
for n in $hard_notes; do render "$n" "$hard_velocity" hard $((n * 2 + 1)); done
for n in $soft_notes; do render "$n" "$soft_velocity" soft $((n * 2)); done

# Space Grotesk Medium, OFL 1.1, as shipped in the Expo Google Fonts package.
(cd "$tmp" && npm pack --silent "$font_package" >/dev/null)
tar -xzf "$tmp"/expo-google-fonts-space-grotesk-*.tgz -C "$tmp"
font="$out/SpaceGroteskMedium.ttf"
cp "$tmp/package/500Medium/SpaceGrotesk_500Medium.ttf" "$font"
file -b "$font" | grep -q '^TrueType' || { echo "not a TrueType font: $font" >&2; exit 1; }
cp "$tmp/package/LICENSE_FONT" "$out/OFL-SpaceGrotesk.txt"

cp "$soundfont_copyright" "$out/LICENSE-FluidR3_GM.txt"

# The wordmark is drawn large and scaled down for clean edges, then cropped to
# its ink and centred with a small margin. Date chunks are left out so an
# unchanged logo stays byte-identical.
convert -background none -fill '#F2F2F2' -font "$font" -pointsize 1200 label:RUZEL \
    -trim +repage -resize 1993x432 -gravity center -extent 2113x512 \
    -strip -define png:exclude-chunks=date,time PNG32:"$out/logo.png"
identify -format '%w %h %[channels]\n' "$out/logo.png" | grep -q '^2113 512 srgba' \
    || { echo "unexpected logo format: $(identify "$out/logo.png")" >&2; exit 1; }
echo logo.png
