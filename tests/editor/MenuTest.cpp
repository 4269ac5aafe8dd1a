/*
 * Tests of the editor's "..." menu as `buildMenu` returns it. `rowsOf` flattens the menu into
 * comparable `Row` values, and `choose` runs an item's action found by its text, as a pick from
 * the open menu would. Each test opens an editor through the `PanelTest` fixture, reads or runs
 * the menu, then checks the processor's ear mode, the cards' hidden state, the update-check
 * callback or the walkthrough overlay. Some menus are built before `closeEditor` and chosen from
 * afterwards, to show what their actions do once the panel is gone. A gallery picture paints the
 * menu with the look-and-feel's popup painters.
 */
#include "EditorFixture.h"

#include "tests/ui/Gallery.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HardwareLookAndFeel.h"
#include "ui/Preferences.h"
#include "ui/Tour.h"

using uitest::overlayOf;

namespace
{
// One menu item reduced to what the tests compare; `operator==` and `PrintTo` let gtest compare
// whole vectors of rows and print a mismatch readably.
struct Row
{
    juce::String text;  // "-" for a separator
    bool enabled, ticked;

    bool operator== (const Row& o) const { return text == o.text && enabled == o.enabled && ticked == o.ticked; }
};

// gtest finds this overload by argument-dependent lookup and uses it in failure messages, e.g. a
// row printed as "Show walkthrough (disabled) (ticked)".
void PrintTo (const Row& r, std::ostream* os)
{
    *os << r.text << (r.enabled ? "" : " (disabled)") << (r.ticked ? " (ticked)" : "");
}

std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    // Without a second argument the iterator stays at the menu's top level; a separator becomes
    // "-", so its text never matters.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.isSeparator ? "-" : item.text, item.isEnabled, item.isTicked });
    }
    return rows;
}

// The action of the item with this text, as choosing it would run it.
void choose (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
        {
            // An item with no action fails the test and leaves `choose` without running anything;
            // when several items share the text, only the first is run.
            ASSERT_TRUE (it.getItem().action != nullptr) << text;
            it.getItem().action();
            return;
        }
    // Reached only when no item's text matches.
    FAIL() << "no item " << text;
}

using MenuTest = editortest::PanelTest;

TEST_F (MenuTest, HoldsFourItemsAndTwoSeparatorsWithTheTickFromTheEarWorkout)
{
    auto& e = openEditor();

    // Both ear states are checked: the tick on the third row follows `earMode` when the menu is
    // built, and every other row stays enabled and unticked.
    for (const bool ear : { false, true })
    {
        SCOPED_TRACE (ear);
        processor->earMode.store (ear);

        const std::vector<Row> expected {
            { "Check for Updates...", true, false },
            { "-", true, false },
            { "Toggle ear workout mode", true, ear },
            { "Show walkthrough", true, false },
            { "-", true, false },
            { "About Ruzel Tarvolin...", true, false },
        };
        EXPECT_EQ (rowsOf (e.buildMenu()), expected);
    }
}

TEST_F (MenuTest, UpdateCheckAsksForThisProductAndVersionEvenAfterThePanelHasGone)
{
    auto& e = openEditor();
    juce::StringArray calls;
    e.updateCheck = [&] (const juce::String& slug, const juce::String& name, const juce::String& version)
    {
        calls.add (slug + "|" + name + "|" + version);
    };

    // The callback gets the slug, name and version, joined here with "|" so one string per call
    // can be compared.
    choose (e.buildMenu(), "Check for Updates...");
    EXPECT_EQ (calls, juce::StringArray { "tarvolin|Ruzel Tarvolin|0.7.0" });

    const auto menu = e.buildMenu();
    closeEditor();
    // A menu built before the panel closed still reaches the callback, so the count goes from 1 to
    // 2.
    choose (menu, "Check for Updates...");
    EXPECT_EQ (calls.size(), 2);
}

TEST_F (MenuTest, EarToggleFlipsTheWorkoutAndHidesEveryRevealedCardAgain)
{
    auto& e = openEditor();
    processor->earMode.store (true);
    e.refresh();
    ASSERT_TRUE (e.cards[0]->hidden);

    // Reveal the first card as its eye would.
    e.revealed[0] = true;
    // Both the flag and the name are set before the refresh shows card 0.
    e.revealedNames[0] = e.cards[0]->text;
    e.refresh();
    ASSERT_FALSE (e.cards[0]->hidden);

    choose (e.buildMenu(), "Toggle ear workout mode");
    EXPECT_FALSE (processor->earMode.load());
    // All eight cards, indices 0 to 7, lose their reveal and show again once ear mode is off.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FALSE (e.revealed[i]) << i;
        EXPECT_TRUE (e.revealedNames[(size_t) i].isEmpty()) << i;
        EXPECT_FALSE (e.cards[i]->hidden) << i;
    }
    // Row 2 is the ear toggle, after the update item and a separator.
    EXPECT_FALSE (rowsOf (e.buildMenu())[2].ticked);

    choose (e.buildMenu(), "Toggle ear workout mode");
    EXPECT_TRUE (processor->earMode.load());
    EXPECT_TRUE (e.cards[0]->hidden);
    EXPECT_TRUE (rowsOf (e.buildMenu())[2].ticked);
}

TEST_F (MenuTest, ShowWalkthroughStartsItThoughItWasSeen)
{
    auto& e = openEditor();
    // The tour is already marked seen and no overlay is up, so the overlay appearing afterwards
    // comes from the item alone.
    ASSERT_TRUE (ui::tourSeen ("chords"));
    ASSERT_EQ (overlayOf (e), nullptr);

    choose (e.buildMenu(), "Show walkthrough");
    auto* overlay = overlayOf (e);
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->headerText(), "1 OF 9");
}

TEST_F (MenuTest, ThePanelsItemsDoNothingOnceThePanelHasGone)
{
    const auto menu = openEditor().buildMenu();
    closeEditor();

    // Choosing these items after the panel closed must leave `earMode` as it was, false.
    choose (menu, "Toggle ear workout mode");
    choose (menu, "Show walkthrough");
    EXPECT_FALSE (processor->earMode.load());
}

//==============================================================================
// The menu as it opens under the "..." button, drawn with the look-and-feel's popup
// painters (an open popup needs a window manager this machine lacks).
const gallery::Image menuPicture ("editor-menu", 300, 120, [] (juce::Graphics& g)
{
    // A processor of the picture's own with ear mode on, so the toggle row is drawn ticked.
    ChordsProcessor processor;
    processor.earMode.store (true);
    editortest::setWalkthroughSeen (true);
    {
        ChordsEditor editor (processor);
        const auto menu = editor.buildMenu();
        auto& lnf = ui::hardwareLookAndFeel();

        // Every row's ideal height is measured first so the background can be drawn once, at the
        // total height plus 8: a 4-pixel margin above the first row at y = 4 and one below the
        // last.
        std::vector<std::pair<const juce::PopupMenu::Item*, int>> rows;
        int height = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            int w = 0, h = 0;
            lnf.getIdealPopupMenuItemSize (it.getItem().text, it.getItem().isSeparator, -1, w, h);
            rows.push_back ({ &it.getItem(), h });
            height += h;
        }

        g.fillAll (juce::Colours::black);
        lnf.drawPopupMenuBackground (g, 300, height + 8);
        int y = 4;
        for (const auto& [item, h] : rows)
        {
            lnf.drawPopupMenuItem (g, { 0, y, 300, h }, item->isSeparator, item->isEnabled, false,
                                   item->isTicked, false, item->text, {}, nullptr, nullptr);
            y += h;
        }
    }
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
});
} // namespace
