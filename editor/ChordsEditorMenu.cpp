// The "..." menu and the walkthrough over the panel.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../ui/AboutBox.h"
#include "../ui/AboutText.h"

namespace
{
// The walkthrough: one paragraph a step, paragraphs apart by an empty line.
const juce::String tourCopy =
    "Welcome to the Tarvolin! It loops random chord progressions for you to improvise over.\n"
    "\n"
    "CHORDS sets what the dice can roll: number, type, key.\n"
    "\n"
    "Each card is one chord. The corner dot pins one against the next roll.\n"
    "\n"
    "Press here for a new set of chords.\n"
    "\n"
    "AUTO rolls for you every few loops.\n"
    "\n"
    "LOOP is how it plays: tempo, bars, octaves, voicing, sound.\n"
    "\n"
    "MONITOR shows the notes you are hearing. Shorten the window to hide them.\n"
    "\n"
    "HISTORY keeps past rolls. Bring any of them back by pressing it.\n"
    "\n"
    "The ear workout is in here: the names hide, and you name what you hear.";

using Target = std::function<juce::Rectangle<int>()>;

// A missing or hidden control gives an empty rectangle, so a union over several controls leaves it
// out; a visible one has its bounds converted into the editor's coordinates.
juce::Rectangle<int> rectangleOf (const juce::Component& editor, const juce::Component* control)
{
    if (control == nullptr || ! control->isVisible())
        return {};
    return editor.getLocalArea (control, control->getLocalBounds());
}
} // namespace

juce::PopupMenu ChordsEditor::buildMenu()
{
    // The items run after the menu has closed, when the panel may already be deleted; the
    // SafePointer is null then, so each panel action checks it first.
    juce::Component::SafePointer<ChordsEditor> safe (this);
    juce::PopupMenu menu;

    // The check needs nothing of the panel, so it runs even if the panel has gone.
    menu.addItem ("Check for Updates...", [check = updateCheck]
    {
        if (check)
            check ("tarvolin", "Ruzel Tarvolin", JucePlugin_VersionString);
    });
    menu.addSeparator();
    // The tick shows the ear mode as it stood when the menu was built.
    menu.addItem ("Toggle ear workout mode", true, processor.earMode.load(), [safe]
    {
        if (safe != nullptr)
            safe->toggleEarMode();
    });
    menu.addItem ("Show walkthrough", [safe]
    {
        if (safe != nullptr)
            safe->showWalkthrough();
    });
    menu.addSeparator();
    // About needs nothing of the panel, so it captures nothing.
    menu.addItem ("About Ruzel Tarvolin...", [] { ui::showAbout ("About Ruzel Tarvolin", ui::aboutText); });

    return menu;
}

void ChordsEditor::showMenu()
{
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton));
}

void ChordsEditor::showWalkthrough (bool)
{
    // The flag is not used; the steps are measured afresh from the current layout each time.
    ui::showTour (*this, walkthroughSteps(), "chords");
}

std::vector<ui::TourStep> ChordsEditor::walkthroughSteps()
{
    return walkthroughSteps (tourCopy);
}

// Targets and paragraphs are paired in order, so the first paragraph goes with a step that has no
// target function, and the next goes with the CHORDS section.
std::vector<ui::TourStep> ChordsEditor::walkthroughSteps (const juce::String& copy)
{
    // Each target measures when the tour asks, so it follows any later layout.
    const auto section = [this] (const juce::Rectangle<int>* area) -> Target
    {
        return [this, area]
        {
            // A section stored as empty, such as MONITOR on a short window, stays empty instead of
            // being converted from plate coordinates.
            return area->isEmpty() ? juce::Rectangle<int>() : getLocalArea (&plate, *area);
        };
    };

    const auto control = [this] (const juce::Component* c) -> Target
    {
        return [this, c] { return rectangleOf (*this, c); };
    };

    const auto twoControls = [this] (const juce::Component* first, const juce::Component* second) -> Target
    {
        return [this, first, second]
        {
            juce::Rectangle<int> r;
            for (const auto* c : { first, second })
                r = r.getUnion (rectangleOf (*this, c));
            return r;
        };
    };

    // Hidden cards add nothing to the union, so the step frames only the cards that are shown.
    const Target visibleCards = [this]
    {
        juce::Rectangle<int> r;
        for (const auto* card : cards)
            r = r.getUnion (rectangleOf (*this, card));
        return r;
    };

    const std::vector<Target> targets {
        {},
        section (&chordsArea),
        visibleCards,
        control (&rollButton),
        twoControls (&autoButton, &autoLoopsSelector),
        section (&loopArea),
        section (&monitorArea),
        section (&historyArea),
        control (&menuButton),
    };

    const auto paragraphs = walkthroughParagraphs (copy);
    // Only as many steps as the shorter list allows: with 9 targets, a copy of 5 paragraphs gives
    // 5 steps, and a copy of 12 gives 9, with the last 3 paragraphs dropped.
    const auto count = juce::jmin (targets.size(), (size_t) paragraphs.size());

    std::vector<ui::TourStep> steps;
    steps.reserve (count);
    for (size_t i = 0; i < count; ++i)
        steps.push_back ({ targets[i], paragraphs[(int) i] });
    return steps;
}

// Consecutive non-blank lines are joined with spaces, and a blank or whitespace-only line closes a
// paragraph; for example, "a\nb\n\n\nc" gives "a b" and "c", with no empty paragraph from the
// doubled gap.
juce::StringArray ChordsEditor::walkthroughParagraphs (const juce::String& copy)
{
    juce::StringArray lines;
    lines.addLines (copy);

    juce::StringArray paragraphs;
    juce::String pending;

    for (const auto& line : lines)
    {
        if (line.trim().isNotEmpty())
        {
            pending << line << " ";
        }
        else if (pending.isNotEmpty())
        {
            // The trim drops the space added after the paragraph's last line.
            paragraphs.add (pending.trim());
            pending.clear();
        }
    }

    // The final paragraph has no blank line after it to close it.
    if (pending.isNotEmpty())
        paragraphs.add (pending.trim());

    return paragraphs;
}
