// A view's kept pixels come back only while they are what painting would give.
#include <gtest/gtest.h>

#include "editor/KeptPixels.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/KeptBlurs.h"

namespace
{
// A parent that paints a gradient in its colour, and a view painting a soft disc through
// its kept pixels: the small picture of a card on the plate.
struct Parent : juce::Component
{
    juce::Colour colour = juce::Colours::darkslateblue;
    bool leavesHoles = false;  // leaves the view's area transparent

    void paint (juce::Graphics& g) override
    {
        if (leavesHoles)
            for (auto* child : getChildren())
                g.excludeClipRegion (child->getBounds());
        g.setGradientFill ({ colour, 0, 0, juce::Colours::black, 0, (float) getHeight(), false });
        g.fillAll();
    }
};

struct View : juce::Component
{
    juce::Colour disc = juce::Colours::orange.withAlpha (0.6f);
    int faces = 0;  // how often the face was really painted
    KeptPixels kept;

    void paint (juce::Graphics& g) override
    {
        juce::MemoryOutputStream key;
        key.writeInt ((int) disc.getARGB());
        kept.paint (g, *this, key.getMemoryBlock(), [this] (juce::Graphics& fg)
        {
            ++faces;
            fg.setColour (disc);
            fg.fillEllipse (3.3f, 2.7f, (float) getWidth() - 6.1f, (float) getHeight() - 5.4f);
        });
    }
};

struct KeptPixelsTest : ::testing::Test
{
    Parent parent;
    View view;
    juce::Component sibling;

    KeptPixelsTest()
    {
        parent.setBounds (0, 0, 90, 70);
        parent.addAndMakeVisible (sibling);
        parent.addAndMakeVisible (view);
        sibling.setBounds (0, 0, 1, 1);
        view.setBounds (17, 11, 53, 41);
        view.kept.paintParent = [this] (juce::Graphics& g) { parent.paint (g); };
    }
    ~KeptPixelsTest() override { ui::kept::setEnabled (true); }

    juce::Image paint (juce::Image::PixelFormat format = juce::Image::ARGB)
    {
        juce::Image image (format, 90, 70, true);
        juce::Graphics g (image);
        parent.paintEntireComponent (g, true);
        return image;
    }

    juce::Image reference()
    {
        ui::kept::setEnabled (false);
        auto image = paint();
        ui::kept::setEnabled (true);
        return image;
    }
};

TEST_F (KeptPixelsTest, CopiedOnlyWhileKeyAndBackgroundHold)
{
    // Each paint is checked against a reference painted just before it, keeping off.
    auto paintMatches = [this]
    {
        const auto expected = reference();
        return uitest::sameImage (expected, paint());
    };

    paint();
    paint();  // the second paint with the key keeps the pixels
    const int faces = view.faces;
    EXPECT_TRUE (paintMatches());
    EXPECT_TRUE (view.kept.lastPaintWasKept());
    EXPECT_EQ (view.faces, faces + 1);  // only the reference painted it again

    // The parent changes beneath an unchanged view: never the stale picture.
    parent.colour = juce::Colours::darkolivegreen;
    EXPECT_TRUE (paintMatches());
    EXPECT_TRUE (paintMatches());

    // The view's own look changes: painted afresh.
    view.disc = juce::Colours::cyan.withAlpha (0.8f);
    EXPECT_TRUE (paintMatches());
    EXPECT_FALSE (view.kept.lastPaintWasKept());

    // Moved: pixels kept at another place are not used.
    paint();
    view.setTopLeftPosition (18, 12);
    EXPECT_TRUE (paintMatches());
    EXPECT_FALSE (view.kept.lastPaintWasKept());
}

TEST_F (KeptPixelsTest, NeverCopiedWhereACopyCouldDiffer)
{
    const struct
    {
        const char* name;
        std::function<void (KeptPixelsTest&)> set;
    } cases[] {
        { "an earlier sibling overlaps", [] (KeptPixelsTest& t) { t.sibling.setBounds (10, 10, 20, 20); } },
        { "transparent beneath", [] (KeptPixelsTest& t) { t.parent.leavesHoles = true; } },
        { "the view is translucent", [] (KeptPixelsTest& t) { t.view.setAlpha (0.5f); } },
        { "no parent painter", [] (KeptPixelsTest& t) { t.view.kept.paintParent = nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.set (*this);
        for (int i = 0; i < 3; ++i)
        {
            const auto expected = reference();
            EXPECT_TRUE (uitest::sameImage (expected, paint()));
        }
        EXPECT_FALSE (view.kept.lastPaintWasKept());

        sibling.setBounds (0, 0, 1, 1);
        parent.leavesHoles = false;
        view.setAlpha (1.0f);
        view.kept.paintParent = [this] (juce::Graphics& g) { parent.paint (g); };
    }

    // A context at two pixels per unit resamples: painted, never copied.
    for (int i = 0; i < 3; ++i)
    {
        juce::Image image (juce::Image::ARGB, 180, 140, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        parent.paintEntireComponent (g, true);
    }
    EXPECT_FALSE (view.kept.lastPaintWasKept());
}
} // namespace
