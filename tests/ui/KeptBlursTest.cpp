// The kept blurs draw what the framework's drop shadow draws, on every request and target.
#include <gtest/gtest.h>

#include "tests/ui/UiTestSupport.h"
#include "ui/HardwarePrimitives.h"
#include "ui/KeptBlurs.h"

namespace
{
struct KeptBlurs : ::testing::Test
{
    KeptBlurs() { ui::kept::clear(); }
    ~KeptBlurs() override
    {
        ui::kept::clear();
        ui::kept::setEnabled (true);
    }
};

juce::Path star()
{
    juce::Path p;
    p.addStar ({ 30.3f, 27.6f }, 5, 7.0f, 19.5f, 0.3f);
    return p;
}

// The shadow as the framework draws it, from the same mask.
void frameworkShadow (juce::Graphics& g, juce::Colour colour, juce::Point<int> offset)
{
    juce::Image mask (juce::Image::ARGB, 64, 60, true);
    {
        juce::Graphics mg (mask);
        mg.setColour (juce::Colours::white);
        mg.fillPath (star());
    }
    juce::DropShadow (colour, 9, offset).drawForImage (g, mask);
}

void keptShadow (juce::Graphics& g, juce::Colour colour, juce::Point<int> offset)
{
    juce::MemoryOutputStream key;
    ui::kept::appendPathKey (key, star());
    ui::kept::shadow (g, key.getMemoryBlock(), { 64, 60 }, 9, colour, offset,
                      [] (juce::Graphics& mg) { mg.fillPath (star()); });
}

TEST_F (KeptBlurs, EveryRequestDrawsTheFrameworksShadow)
{
    // Over a backdrop, so that blending shows; the same key is asked for in every run.
    const struct
    {
        const char* name;
        juce::Image::PixelFormat format;
        float scale;  // a scaled context draws the same image, resampled by the renderer
        juce::Colour colour;
        juce::Point<int> offset;
    } runs[] { { "ARGB", juce::Image::ARGB, 1.0f, juce::Colours::orange.withAlpha (0.7f), {} },
               { "RGB", juce::Image::RGB, 1.0f, juce::Colours::cyan, { 0, 2 } },
               { "scaled", juce::Image::ARGB, 1.5f, juce::Colours::magenta.withAlpha (0.45f), { 1, -1 } } };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        auto paint = [&] (bool framework)
        {
            juce::Image image (run.format, 120, 110, true);
            juce::Graphics g (image);
            g.setGradientFill ({ juce::Colours::darkslategrey, 0, 0, juce::Colours::wheat, 120, 110, false });
            g.fillAll();
            g.addTransform (juce::AffineTransform::scale (run.scale).translated (7.0f, 5.0f));
            if (framework)
                frameworkShadow (g, run.colour, run.offset);
            else
                keptShadow (g, run.colour, run.offset);
            return image;
        };

        const auto expected = paint (true);
        for (int request = 1; request <= 3; ++request)
            EXPECT_TRUE (uitest::sameImage (expected, paint (false))) << "request " << request;
    }

    // Asked for in three runs: blurred once, from the second request on.
    EXPECT_EQ (ui::kept::usage().blurs, 1);
    EXPECT_EQ (ui::kept::usage().seen, 0);
    EXPECT_EQ (ui::kept::usage().bytes, (size_t) (64 * 60));
}

TEST_F (KeptBlurs, KeysSeenOnceAreNotBlurredAndStayBounded)
{
    // A progress bar that grows at every paint: each shape is new, none is worth a blur.
    juce::Image image (juce::Image::ARGB, 300, 40, true);
    juce::Graphics g (image);
    for (int i = 0; i < 1500; ++i)
    {
        juce::Path bar;
        bar.addRoundedRectangle (8.0f, 20.0f, 1.0f + (float) i * 0.17f, 3.0f, 1.5f);
        ui::hw::dropGlow (g, bar, juce::Colours::purple, 5);
    }

    EXPECT_EQ (ui::kept::usage().blurs, 0);
    EXPECT_GT (ui::kept::usage().seen, 0);
    EXPECT_LE (ui::kept::usage().seen, 1024);
}

TEST_F (KeptBlurs, TurnedOffKeepsNothing)
{
    ui::kept::setEnabled (false);
    juce::Image image (juce::Image::ARGB, 120, 110, true);
    juce::Graphics g (image);
    for (int i = 0; i < 3; ++i)
        keptShadow (g, juce::Colours::white, {});

    EXPECT_EQ (ui::kept::usage().blurs, 0);
    EXPECT_EQ (ui::kept::usage().seen, 0);
}
} // namespace
