/*
 * Drives the guided-tour overlay over a plain host component and judges it by outcomes: which
 * steps count as live, button labels and sizes, card size and placement, key and click handling,
 * the dimmed picture with its hole, the glyphs on the card, and the seen-preference written on
 * finishing. Each test opens a tour through the fixture's open, which shows it over a 1000 by 726
 * host and finds the overlay among the host's children. The fixture destroys the host and runs the
 * message loop afterwards, so queued deletions finish before the next test. Two gallery images
 * paint a sample panel with the tour at its first and last step.
 */
#include <gtest/gtest.h>

#include "TemporaryHome.h"

#include <memory>

#include "Gallery.h"
#include "UiTestSupport.h"
#include "ui/BrushedMetal.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Preferences.h"
#include "ui/Tour.h"

using uitest::overlayOf;

namespace
{
// Runs the message loop for 30 ms so queued work, such as the overlay deleting itself after
// finishing, takes place.
void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

// A step whose target is always r, in host coordinates.
ui::TourStep at (juce::Rectangle<int> r, const juce::String& text = "A step.")
{
    return { [r] { return r; }, text };
}

// An empty target function gives a step with no highlight; the tests treat such steps as always
// live, with the card centred.
ui::TourStep untargeted (const juce::String& text = "A step without a highlight.")
{
    return { {}, text };
}

juce::String textOfLines (int lines)
{
    juce::StringArray words;
    // Roughly seven words a line at the card's width.
    for (int i = 0; i < lines * 7; ++i)
        words.add ("wordy");
    return words.joinIntoString (" ");
}

// Height the text takes when wrapped by word at this width, in the 18-point face that the card
// body is matched against; the very large height limit keeps the layout from cutting it short.
int laidOutHeight (const juce::String& text, int width)
{
    juce::AttributedString s;
    s.append (text, ui::makeFont (18.0f));
    s.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout (s, (float) width, 10000000.0f);
    return (int) layout.getHeight();
}

struct TourTest : ::testing::Test
{
    // The host's centre is (500, 363), which the centring checks below rely on.
    TourTest() { host->setBounds (0, 0, 1000, 726); }

    // Deleting the host also deletes any overlay still on it; pumping then runs deletions already
    // queued, before the look-and-feel member is torn down.
    ~TourTest() override
    {
        host.reset();
        pump();
    }

    // Shows the tour with an optional preference key, then returns the overlay found among the
    // host's children.
    ui::TourOverlay& open (std::vector<ui::TourStep> steps, const juce::String& key = {})
    {
        ui::showTour (*host, std::move (steps), key);
        auto* overlay = overlayOf (*host);
        EXPECT_NE (overlay, nullptr);
        return *overlay;
    }

    juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }

    uitest::ScopedHardwareLook look;
    std::unique_ptr<juce::Component> host = std::make_unique<juce::Component>();
};
} // namespace

TEST_F (TourTest, CoversTheHostAndOpensAtTheFirstLiveStep)
{
    // The first target, at x 2000, lies outside the 1000-wide host, so only two steps are live and
    // the tour opens at index 1.
    auto& o = open ({ at ({ 2000, 10, 50, 50 }), at ({ 100, 100, 40, 40 }), untargeted() });

    EXPECT_EQ (o.getBounds(), host->getLocalBounds());
    EXPECT_TRUE (o.isAlwaysOnTop());
    EXPECT_TRUE (o.getWantsKeyboardFocus());
    EXPECT_EQ (o.getCard().getName(), "tourCard");
    EXPECT_EQ (o.getCurrentStep(), 1) << "the target off the host is skipped, the one inside is not";
    EXPECT_EQ (o.headerText(), "1 OF 2");
    EXPECT_EQ (o.nextLiveStep (0), 1);
    // With three steps, index 3 is one past the end and comes back unchanged.
    EXPECT_EQ (o.nextLiveStep (3), 3);
}

TEST_F (TourTest, ButtonsOnTheFirstMiddleAndLastSteps)
{
    auto& o = open ({ untargeted(), at ({ 100, 100, 40, 40 }), untargeted() });
    auto& next = o.getNextButton();
    auto& back = o.getBackButton();
    auto& skip = o.getSkipButton();

    EXPECT_EQ (next.getButtonText(), "Next");
    EXPECT_EQ (next.getWidth(), 96);
    EXPECT_EQ ((double) next.getProperties()["litAmt"], 1.0);
    EXPECT_EQ (next.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff06b6d4u);
    EXPECT_FALSE (back.isEnabled());
    EXPECT_TRUE (skip.isVisible());
    EXPECT_EQ (skip.getWidth(), 140);
    // Back sits 8 px left of Next.
    EXPECT_EQ (back.getRight(), next.getX() - 8);

    // A disabled Back looks it: the key alone, over nothing, at about half the strength.
    const auto meanAlpha = [] (juce::Component& c)
    {
        const auto image = c.createComponentSnapshot (c.getLocalBounds());
        double sum = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getAlpha();
        return sum / (double) (image.getWidth() * image.getHeight());
    };
    // Measured while Back is disabled; after one Next it is enabled, and the ratio of the two
    // means should be about 0.5.
    const auto disabledBack = meanAlpha (back);

    next.triggerClick();
    pump();
    EXPECT_EQ (o.getCurrentStep(), 1);
    EXPECT_TRUE (back.isEnabled());
    EXPECT_NEAR (disabledBack / meanAlpha (back), 0.5, 0.03);
    EXPECT_EQ (o.headerText(), "2 OF 3");

    next.triggerClick();
    pump();
    EXPECT_EQ (o.headerText(), "3 OF 3");
    EXPECT_EQ (next.getButtonText(), "Finish lesson");
    EXPECT_EQ (next.getWidth(), 152);
    EXPECT_FALSE (skip.isVisible());
    // On the last step Next widens to 152 px and ends 12 px inside the card's right edge, while
    // Skip is hidden.
    EXPECT_EQ (next.getRight(), o.getCard().getWidth() - 12);

    // Back from the last step returns to index 1, and the label reads Next again.
    back.triggerClick();
    pump();
    EXPECT_EQ (o.getCurrentStep(), 1);
    EXPECT_EQ (next.getButtonText(), "Next");
}

TEST_F (TourTest, StepsWhoseTargetLeavesTheHostAreSkipped)
{
    // The monitor-like target sits low and leaves when the host gets short.
    auto& o = open ({ untargeted(), at ({ 100, 600, 300, 80 }), at ({ 100, 100, 40, 40 }) });
    ASSERT_EQ (o.headerText(), "1 OF 3");

    // At 520 high, the target spanning 600 to 680 lies below the host, so its step stops counting
    // and the header drops to two.
    host->setSize (1000, 520);
    EXPECT_EQ (o.getBounds(), host->getLocalBounds()) << "follows the host's size";
    EXPECT_EQ (o.headerText(), "1 OF 2");

    // Return from step 0 jumps over the dropped step to index 2; Back then returns straight to 0.
    EXPECT_TRUE (o.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (o.getCurrentStep(), 2);
    EXPECT_EQ (o.headerText(), "2 OF 2");

    o.getBackButton().triggerClick();
    pump();
    EXPECT_EQ (o.getCurrentStep(), 0);
}

TEST_F (TourTest, CardHeightFollowsTheText)
{
    const auto cardW = 520;
    const juce::String medium = textOfLines (3);
    const auto t = laidOutHeight (medium, cardW - 32);
    // These bounds keep t + 66 strictly between the floor and the cap: 26 + 66 = 92 and 234 + 66 =
    // 300, so the medium case tests neither limit.
    ASSERT_GE (t, 26);
    ASSERT_LT (t, 234);

    // Short text gives the smallest card, 92; medium text gives its laid-out height plus 66;
    // twenty lines pass the cap of 300.
    const std::pair<juce::String, int> cases[] = { { "Short.", 92 }, { medium, t + 66 }, { textOfLines (20), 300 } };

    for (const auto& [text, height] : cases)
    {
        auto& o = open ({ untargeted (text) });
        EXPECT_EQ (o.getCard().getWidth(), cardW);
        // The expected x is 500 less half of 520, and y is half of 726 less half the card's
        // height.
        EXPECT_EQ (o.getCard().getHeight(), height) << text;
        // No target: centred.
        EXPECT_EQ (o.getCard().getPosition(), juce::Point<int> (500 - 260, 363 - height / 2));
        // Finishing and pumping removes this overlay before the next case opens another on the
        // same host.
        o.finish();
        pump();
    }
}

TEST_F (TourTest, CardPlacementBesideTheTarget)
{
    struct Case { const char* what; juce::Rectangle<int> hostArea, target; juce::Rectangle<int> card; };
    // The card keeps 16 px from the host's edges. In "below", centring on the target's middle at
    // 200 gives x -60, held to 16. In "more room below", the 92-high card ends at 200 - 16 = 184.
    // In "narrow", the width is 150 - 32 = 118.
    const Case cases[] = {
        { "below",      { 1000, 726 }, { 100, 100, 200, 40 },  { 16, 154, 520, 92 } },
        { "above",      { 1000, 726 }, { 600, 640, 200, 40 },  { 440, 534, 520, 92 } },
        { "centred x",  { 1000, 726 }, { 400, 100, 200, 40 },  { 240, 154, 520, 92 } },
        // Fits neither side: the side with more room, then held inside the host.
        { "more room below", { 1000, 200 }, { 400, 20, 200, 100 }, { 240, 92, 520, 92 } },
        { "more room above", { 1000, 200 }, { 400, 80, 200, 100 }, { 240, 16, 520, 92 } },
        // A narrow host: 180 wide, then limited to the host less 32.
        { "narrow",     { 150, 726 },  { 10, 100, 100, 40 },   { 16, 154, 118, 92 } },
    };

    for (const auto& c : cases)
    {
        host->setSize (c.hostArea.getWidth(), c.hostArea.getHeight());
        auto& o = open ({ at (c.target) });
        EXPECT_EQ (o.getCard().getBounds(), c.card) << c.what;
        o.finish();
        pump();
    }

    // Without a target the card keeps its 180 px width even on a 150 px host, so it is centred at
    // x 75 - 90 = -15.
    host->setSize (150, 726);
    auto& o = open ({ untargeted ("Short.") });
    EXPECT_EQ (o.getCard().getBounds(), juce::Rectangle<int> (75 - 90, 363 - 46, 180, 92)) << "centred, not limited";
}

TEST_F (TourTest, KeysWithAndWithoutModifiers)
{
    auto& o = open ({ untargeted(), untargeted(), untargeted() });
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::ctrlModifier),
                            alt (juce::ModifierKeys::altModifier);

    // Return, Space and Escape with Shift, Ctrl or Alt, and plain letters, are not consumed and
    // leave the step at 0.
    EXPECT_FALSE (o.keyPressed (key (juce::KeyPress::returnKey, shift)));
    EXPECT_FALSE (o.keyPressed (key (juce::KeyPress::spaceKey, ctrl)));
    EXPECT_FALSE (o.keyPressed (key (juce::KeyPress::escapeKey, alt)));
    EXPECT_FALSE (o.keyPressed (key ('r')));
    EXPECT_EQ (o.getCurrentStep(), 0);

    EXPECT_TRUE (o.keyPressed (key (juce::KeyPress::returnKey)));
    EXPECT_EQ (o.getCurrentStep(), 1);
    EXPECT_TRUE (o.keyPressed (key (juce::KeyPress::spaceKey)));
    EXPECT_EQ (o.getCurrentStep(), 2);
}

TEST_F (TourTest, ClicksAnywhereGoOnAndTheCardLetsThemThrough)
{
    auto& o = open ({ untargeted(), at ({ 100, 100, 40, 40 }) });
    auto& card = o.getCard();

    const auto onCardFace = card.getBounds().getTopLeft() + juce::Point<int> (20, 20);
    // Over the card face away from its buttons, the overlay itself is hit, so only the buttons
    // take clicks from the card.
    EXPECT_EQ (o.getComponentAt (onCardFace), &o);
    EXPECT_EQ (o.getComponentAt (card.getPosition() + o.getNextButton().getBounds().getCentre()), &o.getNextButton());
    EXPECT_EQ (o.getComponentAt (juce::Point<int> (120, 120)), &o) << "the hole takes clicks too";

    const auto now = juce::Time::getCurrentTime();
    // A synthetic mouse-up at (5, 5), outside the card, advances from step 0 to 1.
    o.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                 {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &o, &o, now, { 5.0f, 5.0f }, now, 1, false));
    EXPECT_EQ (o.getCurrentStep(), 1);
}

TEST_F (TourTest, FinishingWritesThePreferenceAtOnceAndRemovesTheOverlayLater)
{
    const struct { const char* key; bool byEscape; } cases[] = { { "tourTestEscape", true }, { "tourTestLast", false } };

    for (const auto& c : cases)
    {
        // Each key must start unseen; the temporary HOME keeps the real user's preferences out of
        // this.
        ASSERT_FALSE (ui::tourSeen (c.key));
        auto& o = open ({ untargeted(), untargeted() }, c.key);
        // The SafePointer turns null once the overlay is deleted, which shows when the deletion
        // happens.
        juce::Component::SafePointer<juce::Component> alive (&o);

        // Escape finishes at once; otherwise two Returns go past the last of two steps.
        if (c.byEscape)
            EXPECT_TRUE (o.keyPressed (key (juce::KeyPress::escapeKey)));
        else
            for (int i = 0; i < 2; ++i)
                o.keyPressed (key (juce::KeyPress::returnKey));

        EXPECT_TRUE (ui::tourSeen (c.key)) << c.key;
        // Read through a fresh file object, so the value must have reached disk and not only
        // memory.
        EXPECT_TRUE (testing_support::preferenceOnDisk (juce::String ("tourSeen_") + c.key)) << c.key;
        EXPECT_NE (alive.getComponent(), nullptr) << "still there until the message loop runs";

        pump();
        EXPECT_EQ (alive.getComponent(), nullptr);
        EXPECT_EQ (overlayOf (*host), nullptr);
    }

    // No key, no preference.
    const auto keysBefore = ui::userPrefs().getAllProperties().size();
    open ({ untargeted() }).finish();
    pump();
    EXPECT_EQ (ui::userPrefs().getAllProperties().size(), keysBefore);
}

TEST_F (TourTest, AnEmptyTourOffersOnlyFinish)
{
    // With no steps the header reads 1 OF 0 and Next already reads Finish lesson; Space then
    // finishes, and the overlay deletes itself once the loop runs.
    auto& o = open ({});
    EXPECT_EQ (o.headerText(), "1 OF 0");
    EXPECT_EQ (o.getNextButton().getButtonText(), "Finish lesson");
    EXPECT_FALSE (o.getBackButton().isEnabled());
    EXPECT_FALSE (o.getSkipButton().isVisible());

    juce::Component::SafePointer<juce::Component> alive (&o);
    o.keyPressed (key (juce::KeyPress::spaceKey));
    pump();
    EXPECT_EQ (alive.getComponent(), nullptr);
}

TEST_F (TourTest, NoTargetIsAskedForAfterTheHostIsGone)
{
    // Shared, so the target lambdas copied into the steps still see both values after the host and
    // overlay are gone.
    auto hostAlive = std::make_shared<bool> (true);
    auto callsAfterDeath = std::make_shared<int> (0);

    auto watched = [hostAlive, callsAfterDeath] (juce::Rectangle<int> r)
    {
        return ui::TourStep { [=] { if (! *hostAlive) ++*callsAfterDeath; return r; }, "Watched." };
    };

    // Once open, and once already finished with its deletion still queued.
    for (const bool finishFirst : { false, true })
    {
        *hostAlive = true;
        // A new host on each pass, since the previous pass destroyed its host.
        host = std::make_unique<juce::Component>();
        host->setBounds (0, 0, 1000, 726);
        auto& o = open ({ watched ({ 10, 10, 50, 50 }), watched ({ 100, 100, 50, 50 }) });
        juce::Component::SafePointer<juce::Component> alive (&o);

        if (finishFirst)
            o.finish();

        *hostAlive = false;  // from the start of its destruction on
        // Destroying the host deletes the overlay with it; any target call from here on, including
        // one from a deletion still queued until pump, is counted.
        host.reset();

        EXPECT_EQ (alive.getComponent(), nullptr) << "deleted with its host";
        pump();
        EXPECT_EQ (*callsAfterDeath, 0);
    }
}

TEST_F (TourTest, DimsAroundARingedHoleOrEvenlyWithoutATarget)
{
    // The first step highlights 200,200 to 300,260; the dim is painted straight from paint into an
    // image.
    auto& o = open ({ at ({ 200, 200, 100, 60 }), untargeted() });
    const auto withHole = uitest::render (1000, 726, [&] (juce::Graphics& g) { o.paint (g); });

    EXPECT_EQ (withHole.getPixelAt (250, 230).getAlpha(), 0) << "inside the target";
    EXPECT_EQ (withHole.getPixelAt (195, 230).getAlpha(), 0) << "inside the 8 px margin";
    EXPECT_EQ (withHole.getPixelAt (50, 50).getARGB(), 0xbd000000u);
    EXPECT_EQ (withHole.getPixelAt (900, 700).getARGB(), 0xbd000000u);

    // The target's top is at 200 and the margin is 8, so the hole's edge is at 192 and row 191
    // lies on the ring.
    const auto ring = withHole.getPixelAt (250, 191);  // on the hole's top edge
    EXPECT_GT (ring.getBlue(), 100);
    EXPECT_GT (ring.getGreen(), 100);
    EXPECT_LT (ring.getRed(), 40);

    // The second step has no target, so every pixel, including the former hole and ring, gets the
    // same dim.
    o.keyPressed (key (juce::KeyPress::returnKey));
    const auto even = uitest::render (1000, 726, [&] (juce::Graphics& g) { o.paint (g); });
    for (const auto& p : { juce::Point<int> (250, 230), { 250, 190 }, { 5, 5 }, { 990, 720 } })
        EXPECT_EQ (even.getPixelAt (p.x, p.y).getARGB(), 0xbd000000u) << p.toString();
}

TEST_F (TourTest, CardShowsTheCountAndTheText)
{
    auto& o = open ({ untargeted ("First."), untargeted ("Second step text.") });
    o.keyPressed (key (juce::KeyPress::returnKey));
    auto& card = o.getCard();

    // Records only the card's own paint, so glyphs are logged in card coordinates.
    const uitest::Recording r (card.getWidth(), card.getHeight(), [&] (juce::Graphics& g) { card.paint (g); });

    const auto header = uitest::glyphNumbers (ui::makeFont (11.0f).boldened(), "2 OF 2");
    const auto body = uitest::glyphNumbers (ui::makeFont (18.0f), "Second step text.");
    std::vector<int> expected;
    // The header's glyphs are drawn twice before the body. The log shows the first pass in one
    // colour and the second in another, checked below through the first glyph and the one at
    // header.size().
    for (const auto* part : { &header, &header, &body })
        expected.insert (expected.end(), part->begin(), part->end());
    EXPECT_EQ (uitest::glyphNumbers (r.log->glyphs), expected);

    ASSERT_FALSE (r.log->glyphs.empty());
    EXPECT_EQ (r.log->glyphs.front().colour.getARGB(), 0xcc000000u);
    EXPECT_EQ (r.log->glyphs[header.size()].colour.getARGB(), 0xff868ba0u);
    EXPECT_EQ (r.log->glyphs.back().colour.getARGB(), 0xffe8e8f0u);
}

namespace
{
// A stand-in panel with a few keys, to show the tour over something.
struct SampleHost : juce::Component
{
    // The keys sit where the tour script below points: ROLL and the menu.
    SampleHost()
    {
        for (auto* b : { &roll, &play, &menu })
            addAndMakeVisible (b);
        roll.setBounds (40, 90, 160, 44);
        play.setBounds (40, 24, 110, 34);
        menu.setBounds (700, 24, 44, 34);
        setSize (780, 460);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (ui::colors::background);
        ui::hw::brushedMetal (g, getLocalBounds().toFloat().reduced (4), 16, false);
        ui::hw::plate (g, { 24, 160, 732, 270 }, "CHORDS", juce::Colours::transparentBlack, 0);
    }

    juce::TextButton roll { "Roll" }, play { "Play" }, menu { "..." };
};

// Builds the sample panel on the stack, shows a two-step tour over it with no preference key,
// presses Return steps times, then paints the panel with its children, overlay included.
void paintTour (juce::Graphics& g, int steps)
{
    SampleHost host;
    std::vector<ui::TourStep> script {
        { [&host] { return host.roll.getBounds(); },
          "Press ROLL to throw the dice: a fresh progression of the length you chose, ready to loop." },
        { [&host] { return host.menu.getBounds(); }, "The menu holds the ear workout, this walkthrough and the update check." },
    };
    ui::showTour (host, std::move (script), {});
    auto* overlay = overlayOf (host);
    for (int i = 0; i < steps; ++i)
        overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    host.paintEntireComponent (g, true);
}

// One picture at the first step and one at the second, which is the last.
const gallery::Image tourFirst ("tour-card-first-step", 780, 460, [] (juce::Graphics& g) { paintTour (g, 0); });
const gallery::Image tourLast ("tour-card-last-step", 780, 460, [] (juce::Graphics& g) { paintTour (g, 1); });
} // namespace
