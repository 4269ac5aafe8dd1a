/*
 * Checks the piano samples and app assets compiled into the binary. The first test lists the piano
 * resources and compares them, in order, with the set built by expectedPianoNames. The second
 * decodes each resource as Ogg Vorbis and checks its format, length and loudness at both ends. The
 * third loads the embedded font and logo through the framework.
 */
#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <BinaryData.h>
#include <PianoData.h>

namespace
{
// Builds a resource name with the note number padded to three digits. Note 21 hard gives
// p021_hard_ogg, and note 108 soft gives p108_soft_ogg.
juce::String expectedPianoName (int note, bool hard)
{
    return "p" + juce::String (note).paddedLeft ('0', 3) + (hard ? "_hard_ogg" : "_soft_ogg");
}

juce::StringArray expectedPianoNames()
{
    // Notes in both have a hard and a soft sample. The 28 notes here, with 8 hard-only and 2
    // soft-only, give 28*2+8+2 = 66 names, the count the first test expects.
    const std::vector<int> both { 21, 24, 27, 30, 33, 36, 39, 42, 48, 51, 54, 57, 63, 66,
                                  69, 72, 75, 78, 81, 84, 87, 90, 93, 96, 99, 102, 105, 108 };
    const std::vector<int> hardOnly { 23, 35, 47, 59, 71, 83, 95, 107 };
    const std::vector<int> softOnly { 45, 60 };
    auto in = [] (const std::vector<int>& v, int n) { return std::find (v.begin(), v.end(), n) != v.end(); };

    juce::StringArray names;
    // Walking the notes upward and adding hard before soft fixes the order that the resource list
    // must match exactly.
    for (int note = 1; note < 128; ++note)
    {
        if (in (both, note) || in (hardOnly, note))
            names.add (expectedPianoName (note, true));
        if (in (both, note) || in (softOnly, note))
            names.add (expectedPianoName (note, false));
    }
    return names;
}
} // namespace

TEST (PianoResources, AreListedAscendingWithHardBeforeSoft)
{
    juce::StringArray listed;
    for (int i = 0; i < PianoData::namedResourceListSize; ++i)
        listed.add (PianoData::namedResourceList[i]);
    EXPECT_EQ (listed, expectedPianoNames());
    EXPECT_EQ (listed.size(), 66);

    // size starts at -1, so the next check proves that an unknown name sets it to 0 rather than
    // leaving it untouched.
    int size = -1;
    EXPECT_EQ (PianoData::getNamedResource ("p999_hard_ogg", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (PianoData::getNamedResource ("", size), nullptr);
}

TEST (PianoResources, DecodeAsMono44100WithinTheirLengths)
{
    juce::OggVorbisAudioFormat format;
    size_t totalBytes = 0;
    double longest = 0, shortest = 1e9;

    for (int i = 0; i < PianoData::namedResourceListSize; ++i)
    {
        const auto* name = PianoData::namedResourceList[i];
        int size = 0;
        const auto* data = PianoData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        ASSERT_GT (size, 4) << name;
        // Every Ogg stream starts with the OggS capture pattern, so a resource that is not Ogg
        // fails here before the decoder is tried.
        EXPECT_EQ (juce::String (data, 4), "OggS") << name;
        totalBytes += (size_t) size;

        std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->numChannels, 1u) << name;
        EXPECT_EQ (reader->sampleRate, 44100.0) << name;

        const double seconds = (double) reader->lengthInSamples / reader->sampleRate;
        EXPECT_GE (seconds, 0.39) << name;
        EXPECT_LE (seconds, 8.0) << name;
        longest = std::max (longest, seconds);
        shortest = std::min (shortest, seconds);

        // The recording has a real attack and decays to near silence at its end.
        juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);
        // 4410 samples is the first tenth of a second at 44100 Hz. min keeps the range inside a
        // clip shorter than that.
        EXPECT_GT (buffer.getMagnitude (0, 0, std::min (buffer.getNumSamples(), 4410)), 0.01f) << name;
        // The last 64 samples must stay below 0.01, so each clip ends near silence rather than
        // being cut off mid-note.
        EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples() - 64, 64), 0.01f) << name;
        EXPECT_LE (buffer.getMagnitude (0, 0, buffer.getNumSamples()), 1.0f) << name;
    }

    EXPECT_GT (longest, 7.5) << "the low notes ring for the full length";
    // All 66 clips together must stay under 3 MiB.
    EXPECT_LT (totalBytes, 3u * 1024u * 1024u);
}

TEST (AppResources, FontAndLogoAreUsable)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::SpaceGroteskMedium_ttf,
                                                             (size_t) BinaryData::SpaceGroteskMedium_ttfSize);
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().containsIgnoreCase ("Space Grotesk")) << typeface->getName();

    const auto logo = juce::ImageFileFormat::loadFrom (BinaryData::logo_png, (size_t) BinaryData::logo_pngSize);
    ASSERT_TRUE (logo.isValid());
    // The pixel size and an alpha channel whose corner pixel is fully transparent pin down which
    // logo is embedded.
    EXPECT_EQ (logo.getWidth(), 2113);
    EXPECT_EQ (logo.getHeight(), 512);
    EXPECT_TRUE (logo.hasAlphaChannel());
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0) << "transparent background";
}
