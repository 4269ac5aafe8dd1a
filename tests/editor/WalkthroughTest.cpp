#include "EditorFixture.h"

#include "tests/ui/Gallery.h"
#include "tests/ui/PaintedWindow.h"
#include "tests/ui/TemporaryHome.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/Preferences.h"
#include "ui/Tour.h"

using uitest::overlayOf;

namespace
{
const juce::KeyPress returnKey (juce::KeyPress::returnKey);

const juce::StringArray nineTexts {
    "Welcome to the Tarvolin! It loops random chord progressions for you to improvise over.",
    "CHORDS sets what the dice can roll: number, type, key.",
    "Each card is one chord. The corner dot pins one against the next roll.",
    "Press here for a new set of chords.",
    "AUTO rolls for you every few loops.",
    "LOOP is how it plays: tempo, bars, octaves, voicing, sound.",
    "MONITOR shows the notes you are hearing. Shorten the window to hide them.",
    "HISTORY keeps past rolls. Bring any of them back by pressing it.",
    "The ear workout is in here: the names hide, and you name what you hear.",
};

TEST (WalkthroughParagraphs, JoinWrappedLinesAndSkipRunsOfEmptyLines)
{
    struct Case
    {
        const char* copy;
        juce::StringArray expected;
    };

    const Case cases[] {
        { "One line.\n\nAnother.", { "One line.", "Another." } },
        { "Wrapped over\ntwo lines.\n\nAnd\nthree\nlines.", { "Wrapped over two lines.", "And three lines." } },
        { "\n\nFirst.\n\n\n\n   \n\t\nSecond.\n\n\n", { "First.", "Second." } },
        { "Windows\r\nline ends.\r\n\r\nToo.", { "Windows line ends.", "Too." } },
        // Lines are joined untrimmed with one space; only the paragraph is trimmed.
        { "  spaced  \n  out  ", { "spaced     out" } },
        { "", {} },
        { "\n \n\n", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.copy);
        EXPECT_EQ (ChordsEditor::walkthroughParagraphs (c.copy), c.expected);
    }
}

using WalkthroughTest = editortest::PanelTest;

TEST_F (WalkthroughTest, NineStepsWithTheirTextsAndOnlyTheWelcomeWithoutATarget)
{
    auto& e = openEditor();
    const auto steps = e.walkthroughSteps();

    ASSERT_EQ (steps.size(), 9u);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (steps[i].text, nineTexts[(int) i]);
        EXPECT_EQ (steps[i].target == nullptr, i == 0);
    }
}

TEST_F (WalkthroughTest, TargetsMeasureThePanelWhenAskedAndFollowAResize)
{
    auto& e = openEditor();
    const auto steps = e.walkthroughSteps();
    const auto target = [&] (int step) { return steps[(size_t) step].target(); };

    // The plate sits at the panel's origin: its coordinates are the panel's.
    const auto check = [&]
    {
        EXPECT_EQ (target (1), e.chordsArea);
        EXPECT_EQ (target (3), e.rollButton.getBounds());
        EXPECT_EQ (target (4), e.autoButton.getBounds().getUnion (e.autoLoopsSelector.getBounds()));
        EXPECT_EQ (target (5), e.loopArea);
        EXPECT_EQ (target (6), e.monitorArea);
        EXPECT_EQ (target (7), e.historyArea);
        EXPECT_EQ (target (8), e.menuButton.getBounds());

        juce::Rectangle<int> cards;
        for (int i = 0; i < processor->seriesLength; ++i)
            cards = cards.getUnion (e.cards[i]->getBounds());
        EXPECT_EQ (target (2), cards);
    };

    check();
    const auto rollAtFullSize = target (3);
    EXPECT_FALSE (rollAtFullSize.isEmpty());
    EXPECT_TRUE (e.getLocalBounds().contains (target (8)));

    // Three cards: the highlight covers exactly those three.
    processor->setSeriesLength (3);
    e.refresh();
    ASSERT_TRUE (e.cards[2]->isVisible());
    ASSERT_FALSE (e.cards[3]->isVisible());
    check();

    e.setSize (1600, 900);
    check();
    EXPECT_NE (target (3), rollAtFullSize);
    EXPECT_TRUE (e.getLocalBounds().contains (target (8)));

    // Too short for the monitor: its section is empty and so is its target.
    e.setSize (1000, 589);
    EXPECT_TRUE (target (6).isEmpty());

    // Hidden controls have no rectangle; a pair keeps the one still shown.
    e.autoLoopsSelector.setVisible (false);
    EXPECT_EQ (target (4), e.autoButton.getBounds());
    e.autoButton.setVisible (false);
    EXPECT_TRUE (target (4).isEmpty());
    e.menuButton.setVisible (false);
    EXPECT_TRUE (target (8).isEmpty());
}

TEST_F (WalkthroughTest, AShorterCopyGivesAsManyStepsEachWithTheTargetOfItsPlace)
{
    auto& e = openEditor();
    const auto steps = e.walkthroughSteps ("Hello.\n\nThe dice.\n\nThe cards.");
    const auto full = e.walkthroughSteps();

    ASSERT_EQ (steps.size(), 3u);
    EXPECT_EQ (steps[0].text, "Hello.");
    EXPECT_FALSE (steps[0].target);
    EXPECT_EQ (steps[1].target(), full[1].target());
    EXPECT_EQ (steps[2].text, "The cards.");
    EXPECT_EQ (steps[2].target(), full[2].target());

    // More paragraphs than targets: the extra text is dropped.
    EXPECT_EQ (e.walkthroughSteps ("a\n\nb\n\nc\n\nd\n\ne\n\nf\n\ng\n\nh\n\ni\n\nj\n\nk").size(), 9u);
}

TEST_F (WalkthroughTest, AShortWindowSkipsTheMonitorStepAndCountsEight)
{
    struct Case
    {
        int height;
        std::vector<int> shown;
    };

    const Case cases[] {
        { 590, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { 589, { 0, 1, 2, 3, 4, 5, 7, 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        auto& e = openEditor();
        e.setSize (1000, c.height);
        e.showWalkthrough();

        auto* overlay = overlayOf (e);
        ASSERT_NE (overlay, nullptr);
        EXPECT_EQ (overlay->getBounds(), e.getLocalBounds());

        const auto count = (int) c.shown.size();
        std::vector<int> shown;
        for (int n = 1; overlay->getCurrentStep() < 9; ++n)
        {
            ASSERT_LE (n, 9);
            shown.push_back (overlay->getCurrentStep());
            EXPECT_EQ (overlay->headerText(), juce::String (n) + " OF " + juce::String (count));
            EXPECT_EQ (overlay->getNextButton().getButtonText(), n == count ? "Finish lesson" : "Next");
            overlay->keyPressed (returnKey);
        }
        EXPECT_EQ (shown, c.shown);

        closeEditor();
    }
}

TEST_F (WalkthroughTest, TheWelcomeIsCentredAndAShorterWindowDropsTheOpenMonitorStep)
{
    auto& e = openEditor();
    e.showWalkthrough();
    auto* overlay = overlayOf (e);
    ASSERT_NE (overlay, nullptr);

    const auto& card = overlay->getCard();
    EXPECT_EQ (card.getBounds().getCentre().x, e.getWidth() / 2);

    // On the monitor step, a window made too short drops it from the lesson.
    for (int i = 0; i < 6; ++i)
        overlay->keyPressed (returnKey);
    ASSERT_EQ (overlay->getCurrentStep(), 6);
    EXPECT_EQ (overlay->headerText(), "7 OF 9");

    e.setSize (1000, 560);
    EXPECT_EQ (overlay->getBounds(), e.getLocalBounds());
    EXPECT_EQ (overlay->nextLiveStep (6), 7);
    EXPECT_TRUE (overlay->headerText().endsWith ("OF 8"));
}

TEST_F (WalkthroughTest, FinishingOrSkippingRecordsItAsSeenOnDisk)
{
    for (const bool skip : { false, true })
    {
        SCOPED_TRACE (skip ? "skipped" : "finished");
        // Opened as seen, so the first-run call does not add a second overlay.
        auto& e = openEditor();
        editortest::setWalkthroughSeen (false);
        ASSERT_FALSE (testing_support::preferenceOnDisk ("tourSeen_chords"));
        e.showWalkthrough();
        auto* overlay = overlayOf (e);
        ASSERT_NE (overlay, nullptr);

        if (skip)
        {
            overlay->keyPressed (returnKey);
            overlay->getSkipButton().triggerClick();
            editortest::pump();
        }
        else
        {
            for (int i = 0; i < 9; ++i)
                overlay->keyPressed (returnKey);
        }

        EXPECT_TRUE (testing_support::preferenceOnDisk ("tourSeen_chords"));
        editortest::pump();
        EXPECT_EQ (overlayOf (e), nullptr);
        closeEditor();
    }
}

// In a window, the window takes the focus itself and the hand-over to the panel is posted:
// keys that reach the window before it runs must still go where the focus is going.
TEST_F (WalkthroughTest, KeysTheWindowGetsBeforeTheHandOverGoToTheWalkthroughOrThePanel)
{
    auto& e = openEditor();
    uitest::PaintedWindow window (e);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto pressOnWindow = [&] (const juce::KeyPress& key)
    {
        juce::Component::unfocusAllComponents();
        return peer->handleKeyPress (key);
    };

    e.showWalkthrough();
    auto* overlay = overlayOf (e);
    ASSERT_NE (overlay, nullptr);

    // One step per Return: handed on once, not also handled on the way.
    EXPECT_TRUE (pressOnWindow (returnKey));
    EXPECT_EQ (overlay->getCurrentStep(), 1);
    EXPECT_TRUE (peer->handleKeyPress (returnKey));
    EXPECT_EQ (overlay->getCurrentStep(), 2);

    // A key the walkthrough leaves goes on to the panel beneath it, as from the overlay.
    EXPECT_TRUE (pressOnWindow (juce::KeyPress ('e', {}, 'e')));
    EXPECT_TRUE (processor->earMode.load());

    EXPECT_TRUE (pressOnWindow (juce::KeyPress (juce::KeyPress::escapeKey)));
    editortest::pump();
    ASSERT_EQ (overlayOf (e), nullptr);

    // No walkthrough: the panel's own shortcuts; a key it has no use for stays unused.
    EXPECT_TRUE (pressOnWindow (juce::KeyPress ('e', {}, 'e')));
    EXPECT_FALSE (processor->earMode.load());
    EXPECT_FALSE (pressOnWindow (juce::KeyPress ('x', {}, 'x')));
}

TEST_F (WalkthroughTest, OpensByItselfOnlyUntilItHasBeenSeen)
{
    // Not seen: posted by the constructor, shown once the message loop runs.
    editortest::setWalkthroughSeen (false);
    {
        auto& e = openEditor();
        EXPECT_EQ (overlayOf (e), nullptr);
        editortest::pump();
        auto* overlay = overlayOf (e);
        ASSERT_NE (overlay, nullptr);
        EXPECT_EQ (overlay->getCurrentStep(), 0);
        EXPECT_EQ (overlay->headerText(), "1 OF 9");
        closeEditor();
    }

    // A panel gone before the loop runs leaves nothing behind to run.
    {
        openEditor();
        closeEditor();
        editortest::pump();
        EXPECT_FALSE (ui::tourSeen ("chords"));
        auto& e = openEditor();
        editortest::pump();
        EXPECT_EQ (editortest::tourOverlaysIn (e), 1);
        closeEditor();
    }

    // Seen: nothing is posted.
    editortest::setWalkthroughSeen (true);
    {
        auto& e = openEditor();
        editortest::pump();
        EXPECT_EQ (overlayOf (e), nullptr);
    }
}

//==============================================================================
// Each step of the lesson over a full-size panel.
struct WalkthroughPictures
{
    WalkthroughPictures()
    {
        for (int step = 0; step < 9; ++step)
            pictures.emplace_back ("editor-walkthrough-" + juce::String (step + 1), 1000, 726,
                                   [step] (juce::Graphics& g) { paintStep (g, step); });
    }

    static void paintStep (juce::Graphics& g, int step)
    {
        editortest::setWalkthroughSeen (true);
        ChordsProcessor processor;
        // The same cards every run: the construction's roll came from clock-seeded dice.
        processor.random.setSeed (20240611);
        processor.rollSeries();
        processor.history.clear();
        {
            ChordsEditor editor (processor);
            editor.setSize (1000, 726);
            editor.showWalkthrough();
            if (auto* overlay = overlayOf (editor))
                for (int i = 0; i < step; ++i)
                    overlay->keyPressed (returnKey);
            gallery::paintComponent (g, editor);
        }
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        // The tour of this picture wrote nothing; the next test run starts as this one did.
        editortest::setWalkthroughSeen (true);
    }

    std::vector<gallery::Image> pictures;
};

const WalkthroughPictures walkthroughPictures;
} // namespace
