// The painted panel, checked on the pixels of a real editor's plate.
#include "EditorFixture.h"
#include "engine/OutputRouting.h"
#include "tests/support/Chord.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/KeptBlurs.h"
#include "ui/Wordmark.h"

namespace
{
const juce::Colour stoppedWord { 0xff7f8496u };
const juce::Colour playingWord { 0xff9fe6b6u };
const juce::Colour titleColour { 0xff9297a8u };
const juce::Colour labelColour { 0xff868ba0u };
const juce::Colour segmentOff { 0xff1e2733u };

juce::Image paintPlate (ChordsEditor& editor)
{
    return uitest::render (editor.plate.getWidth(), editor.plate.getHeight(),
                           [&] (juce::Graphics& g) { editor.paintPlate (g); });
}

// Pixels of the area within `tolerance` of the colour on every channel.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += uitest::channelDistance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;
    return n;
}

enum class Led { none, unlit, green, cyan };

// What the LED's centre shows: the bare metal, the grey bezel, or a lit face.
Led ledAt (const juce::Image& image, juce::Point<int> centre, juce::Colour metal)
{
    const auto c = image.getPixelAt (centre.x, centre.y);
    if (uitest::channelDistance (c, metal) <= 3)
        return Led::none;

    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    if (juce::jmax (r, g, b) - juce::jmin (r, g, b) < 16)
        return Led::unlit;
    return g - b > 40 ? Led::green : (b - r > 60 ? Led::cyan : Led::none);
}

int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

class PlatePaint : public editortest::PanelTest
{
protected:
    ChordsEditor& open()
    {
        auto& e = openEditor();
        tick();
        return e;
    }
};

TEST_F (PlatePaint, StatusWordAndLedFollowTheTransport)
{
    auto& e = open();
    const juce::Rectangle<int> wordBox (254 + 16, 14, 90, 28);
    const juce::Point<int> ledCentre (254 + 5, 28);

    struct State
    {
        const char* name;
        juce::Colour word;
        Led led;
    };

    const State states[] {
        { "stopped", stoppedWord, Led::unlit },
        { "playing", playingWord, Led::green },
        { "switching", ui::colors::cyan, Led::cyan },
    };

    // The metal under the LED, from a narrow plate that draws no LED at all.
    e.plate.setBounds (0, 0, 1000, 726);
    e.transportButton.setBounds (130, 13, 76, 28);
    const auto metal = paintPlate (e).getPixelAt (ledCentre.x, ledCentre.y);
    e.resized();

    for (const auto& s : states)
    {
        SCOPED_TRACE (s.name);
        if (s.led != Led::unlit)
            startPlaying();
        if (s.led == Led::cyan)
        {
            processor->rollSeries();  // waits for the next chord change
            ASSERT_TRUE (processor->swapPending.load());
        }

        const auto image = paintPlate (e);
        EXPECT_EQ (ledAt (image, ledCentre, metal), s.led);
        EXPECT_GE (pixelsNear (image, wordBox, s.word), 4);

        for (const auto& other : states)
        {
            if (&other != &s)
            {
                EXPECT_EQ (pixelsNear (image, wordBox, other.word), 0) << other.name;
            }
        }
    }
}

TEST_F (PlatePaint, TitleLedAndWordNeedTheirRoom)
{
    auto& e = open();
    startPlaying();

    struct Case
    {
        int width, transportX;
        bool title;
        int statusX;  // where the LED and word start
        bool led, word;
    };

    const Case cases[] {
        { 560, 496, false, 118, true, false },
        { 561, 496, true, 254, true, false },
        { 561, 281, true, 254, true, false },
        { 561, 280, false, 118, true, false },
        { 640, 496, true, 254, true, false },
        { 641, 496, true, 254, true, true },
        { 641, 366, true, 254, true, false },
        { 641, 367, true, 254, true, true },
        { 1000, 496, true, 254, true, true },   // the default layout
        { 1000, 268, false, 118, true, true },  // a transport key left of 281 drops the title only
        { 1000, 230, false, 118, true, false },
        { 1000, 133, false, 118, true, false },
        { 1000, 132, false, 118, false, false },
    };

    // The metal at both LED places, from a plate that draws no LED.
    e.transportButton.setBounds (100, 13, 76, 28);
    const auto bare = paintPlate (e);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("W " + juce::String (c.width) + ", transport at " + juce::String (c.transportX));
        e.plate.setBounds (0, 0, c.width, 726);
        e.transportButton.setBounds (c.transportX, 13, 76, 28);
        const auto image = paintPlate (e);

        EXPECT_EQ (pixelsNear (image, { 118, 14, 150, 28 }, titleColour) > 4, c.title);

        for (const int x : { 118, 254 })
        {
            const juce::Point<int> centre (x + 5, 28);
            const bool here = x == c.statusX;
            EXPECT_EQ (ledAt (image, centre, bare.getPixelAt (centre.x, centre.y)) == Led::green, here && c.led) << x;
            EXPECT_EQ (pixelsNear (image, { x + 16, 14, 90, 28 }, playingWord) > 4, here && c.word) << x;
        }
    }
}

TEST_F (PlatePaint, MeterLightsCeilOfTwelveSegmentsAndStoresTheClampedLevel)
{
    auto& e = open();
    const auto m = e.peakLedArea;
    ASSERT_EQ (m, juce::Rectangle<int> (956, 407, 14, 58));

    struct Case
    {
        float level;
        int lit;
        float stored;
    };

    const Case cases[] {
        { 0.0f, 0, 0.0f }, { 0.01f, 1, 0.01f }, { 0.75f, 9, 0.75f }, { 0.76f, 10, 0.76f },
        { 1.0f, 12, 1.0f }, { 3.0f, 12, 1.0f }, { -0.4f, 0, 0.0f },
    };

    const float s = (float) (m.getHeight() - 6 - 22) / 12.0f;
    const float bottom = (float) (m.getY() + 3 + m.getHeight() - 6);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        e.peakLevel = c.level;
        const auto image = paintPlate (e);
        EXPECT_EQ (e.peakLevel, c.stored);

        for (int i = 0; i < 12; ++i)
        {
            const float top = bottom - (float) (i + 1) * s - 2.0f * (float) i;
            const auto pixel = image.getPixelAt (m.getCentreX(), (int) (top + s / 2.0f));
            const auto expected = i >= c.lit ? segmentOff
                                : i < 9      ? ui::colors::playing
                                : i < 11     ? ui::colors::amber
                                             : ui::colors::red;
            EXPECT_LE (uitest::channelDistance (pixel, expected), 2) << "segment " << i;
        }
    }
}

TEST_F (PlatePaint, EveryLoopsLabelFadesWhileAutoIsOff)
{
    auto& e = open();
    const auto sel = e.autoLoopsSelector.getBounds();
    const juce::Rectangle<int> box (sel.getX(), sel.getY() - 17, 150, 14);

    auto strength = [&] (bool autoOn)
    {
        processor->autoRoll.store (autoOn);
        tick();
        const auto image = paintPlate (e);

        // The brightest pixel of the label over the plate's metal around it.
        juce::Colour brightest, darkest (0xffffffffu);
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (brightness (c) > brightness (brightest)) brightest = c;
            }
        const auto metal = image.getPixelAt (box.getRight() - 2, box.getY() + 1);
        return std::make_pair (brightest, (float) (brightness (brightest) - brightness (metal))
                                              / (float) (brightness (labelColour) - brightness (metal)));
    };

    const auto [onPixel, on] = strength (true);
    EXPECT_LE (uitest::channelDistance (onPixel, labelColour), 4);
    EXPECT_NEAR (on, 1.0f, 0.05f);

    const auto [offPixel, off] = strength (false);
    EXPECT_NEAR (off, 0.35f, 0.06f);
    juce::ignoreUnused (offPixel);
}

TEST_F (PlatePaint, LevelLabelOnlyWithTheBuiltInSound)
{
    auto& e = open();

    auto labelBox = [] (const juce::Component& knob)
    {
        const auto b = knob.getBounds();
        return juce::Rectangle<int> (b.getX() - 12, b.getBottom(), b.getWidth() + 24, 13);
    };

    for (const bool builtIn : { true, false })
    {
        SCOPED_TRACE (builtIn ? "piano" : "MIDI output");
        ruzel::applyOutputChoice (builtIn ? "piano" : "some-midi-port", processor->builtInSound, processor->flavour,
                                  processor->midiTarget, false);
        tick();
        ASSERT_EQ (e.synthVolumeKnob.isVisible(), builtIn);

        // Label ink: pixels nearly as bright as the label colour, far above the plate's metal.
        const auto image = paintPlate (e);
        auto inkIn = [&] (juce::Rectangle<int> box)
        {
            int n = 0;
            for (int y = box.getY(); y < box.getBottom(); ++y)
                for (int x = box.getX(); x < box.getRight(); ++x)
                    n += brightness (image.getPixelAt (x, y)) > brightness (labelColour) * 3 / 4 ? 1 : 0;
            return n;
        };
        EXPECT_GT (inkIn (labelBox (e.velocityKnob)), 10);
        EXPECT_EQ (inkIn (labelBox (e.synthVolumeKnob)) > 10, builtIn) << inkIn (labelBox (e.synthVolumeKnob));
    }
}

TEST_F (PlatePaint, WordmarkIsBakedOnceAndDrawnAtItsPlace)
{
    auto& e = open();
    const auto first = paintPlate (e);
    const int bakes = ui::wordmarkBakeCount();
    EXPECT_GE (bakes, 1);

    const auto second = paintPlate (e);
    EXPECT_TRUE (uitest::sameImage (first, second));

    e.setSize (1400, 900);  // the wordmark's area does not follow the window
    paintPlate (e);
    EXPECT_EQ (ui::wordmarkBakeCount(), bakes);

    // The white logo lands in (20, 17, 87, 21); nothing of it left of x 14 or above y 11.
    const auto logoInk = pixelsNear (first, { 20, 17, 87, 21 }, juce::Colours::white, 40);
    EXPECT_GT (logoInk, 100);
    EXPECT_EQ (pixelsNear (first, { 0, 0, 14, 60 }, juce::Colours::white, 40), 0);
    EXPECT_EQ (pixelsNear (first, { 0, 0, 200, 11 }, juce::Colours::white, 40), 0);
}

TEST_F (PlatePaint, NoteNamesAreThoseOfTheChordBeingHeard)
{
    auto& e = open();
    processor->series = { chord ("D", 2, 1), chord ("C"), chord ("E", 3), chord ("B", 4) };
    processor->updateLoop (true);
    startPlaying();
    ASSERT_EQ (processor->displayChordIndex.load(), 0);

    const auto nameColour = ui::colors::purple.brighter (0.55f);
    auto namesDrawn = [&]
    {
        uitest::Recording rec (1000, 726, [&] (juce::Graphics& g) { e.paintPlate (g); });
        std::vector<uitest::RecordingRenderer::Glyph> names;
        for (const auto& glyph : rec.log->glyphs)
            if (glyph.colour == nameColour)
                names.push_back (glyph);
        return uitest::glyphNumbers (names);
    };
    const auto font = ui::makeFont (12.5f);

    EXPECT_EQ (namesDrawn(), uitest::glyphNumbers (font, "DFAbCb"));

    // A new roll waits: the names stay with the chord still sounding.
    processor->rollSeries();
    ASSERT_TRUE (processor->swapPending.load());
    tick();
    EXPECT_EQ (namesDrawn(), uitest::glyphNumbers (font, "DFAbCb"));

    // Stopped, or the ear workout veiling the monitor: no names.
    e.monitor.hidden = true;
    EXPECT_TRUE (namesDrawn().empty());
    e.monitor.hidden = false;
    processor->playing.store (false);
    EXPECT_TRUE (namesDrawn().empty());
}

TEST_F (PlatePaint, MenuCaptionIsThreeDots)
{
    auto& e = open();
    EXPECT_EQ (e.menuButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x8b\xaf"));

    const auto image = e.menuButton.createComponentSnapshot (e.menuButton.getLocalBounds(), true, 1.0f);
    const auto caption = e.menuButton.findColour (juce::TextButton::textColourOffId);

    // Runs of caption-coloured ink along the middle row: three, spaced evenly about the centre.
    std::vector<float> centres;
    int runStart = -1;
    const int y = image.getHeight() / 2;
    for (int x = 0; x <= image.getWidth(); ++x)
    {
        const bool ink = x < image.getWidth() && uitest::channelDistance (image.getPixelAt (x, y), caption) <= 60;
        if (ink && runStart < 0)
            runStart = x;
        if (! ink && runStart >= 0)
        {
            centres.push_back ((float) (runStart + x) / 2.0f);
            runStart = -1;
        }
    }

    ASSERT_EQ (centres.size(), 3u);
    EXPECT_NEAR (centres[1], (float) image.getWidth() / 2.0f, 1.0f);
    EXPECT_NEAR (centres[1] - centres[0], centres[2] - centres[1], 1.0f);
    EXPECT_GT (centres[1] - centres[0], 3.0f);
}
// Everything the panel keeps between paints (the metal and plates, the blurred glows, the
// monitor's and the cards' pictures) must give the pixels a paint without it gives, in
// both the window's formats, and must really be used.
TEST_F (PlatePaint, KeptPicturesPaintTheSamePixels)
{
    auto& e = open();
    startPlaying();
    processor->freeze.store (true);
    processor->metronome.store (true);
    e.refresh();
    tick (3);  // the sounding card, the transport, Freeze, Click and Auto glow; keys are lit

    struct Run
    {
        const char* name;
        juce::Image::PixelFormat format;
        int height;  // each run a size no other test paints
        bool ear;
    };
    const Run runs[] { { "ARGB", juce::Image::ARGB, 707, false },
                       { "RGB", juce::Image::RGB, 709, false },
                       { "ear workout, RGB", juce::Image::RGB, 711, true } };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        if (run.ear)
        {
            e.toggleEarMode();
            e.revealCard (1);
            e.togglePin (2);
            tick();
        }
        e.setSize (1000, run.height);

        auto paint = [&]
        {
            juce::Image image (run.format, 1000, run.height, true);
            juce::Graphics g (image);
            e.paintEntireComponent (g, true);
            return image;
        };

        ui::kept::setEnabled (false);
        const auto reference = paint();
        ui::kept::setEnabled (true);

        // First paint: nothing kept for this size; second: the caches are built; then used.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (uitest::sameImage (reference, paint())) << "paint " << i + 1;

        EXPECT_TRUE (e.monitor.kept.lastPaintWasKept());
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE (e.cards[i]->kept.lastPaintWasKept()) << "card " << i;

        // The backdrop came from the kept picture: one image the size of the panel.
        uitest::Recording rec (1000, run.height, [&] (juce::Graphics& g) { e.paintPlate (g); });
        EXPECT_NE (std::find (rec.log->images.begin(), rec.log->images.end(), juce::Rectangle<int> (0, 0, 1000, run.height)),
                   rec.log->images.end());
    }
}
} // namespace
