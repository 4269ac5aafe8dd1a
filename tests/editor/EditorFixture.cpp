/*
 * Provides the shared editor-test helpers: the walkthrough preference, message-loop pumping,
 * synthetic mouse events and clicks, and an overlay count. `PanelTest` owns a processor, the
 * `ProcessorDriver` that runs its audio blocks, and at most one editor. The constructor marks the
 * walkthrough seen so no test gets it by accident. Teardown destroys the editor, then the driver,
 * then the processor, and clears the desktop look-and-feel. Editor helpers such as `tick` need
 * `openEditor` to have been called first.
 */
#include "EditorFixture.h"

#include "ui/Preferences.h"

namespace editortest
{
// "Not seen" is stored by removing the key, not by writing false, and the change is saved at once.
void setWalkthroughSeen (bool seen)
{
    auto& prefs = ui::userPrefs();
    if (seen)
        prefs.setValue ("tourSeen_chords", true);
    else
        prefs.removeValue ("tourSeen_chords");
    prefs.saveIfNeeded();
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // A one-click, not-dragged event at `at` in `c`'s coordinates, with full pressure and the
    // given modifiers.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at.toFloat(), now, clicks, false);
}

void click (juce::Button& button)
{
    // `triggerClick` is delivered through the message loop, hence the 20 ms pump before returning.
    button.triggerClick();
    pump (20);
}

void clickSegment (ui::SegmentedSelector& selector, int index)
{
    const int n = (int) selector.getAmounts().size();
    // Aims at the centre of segment `index` among equal widths. For example, width 300 with 3
    // segments gives x 50 for index 0.
    const int x = (int) (((float) index + 0.5f) * (float) selector.getWidth() / (float) n);
    selector.mouseDown (mouseEvent (selector, { x, selector.getHeight() / 2 }));
}

int tourOverlaysIn (juce::Component& root)
{
    int found = 0;
    // Counts overlays at every depth, not just direct children.
    for (auto* child : root.getChildren())
        found += (dynamic_cast<ui::TourOverlay*> (child) != nullptr ? 1 : 0) + tourOverlaysIn (*child);
    return found;
}

PanelTest::PanelTest()
{
    setWalkthroughSeen (true);
    processor = std::make_unique<ChordsProcessor>();
    driver = std::make_unique<ProcessorDriver> (*processor);
}

PanelTest::~PanelTest()
{
    // The editor goes first because it refers to the processor, and the driver goes before the
    // processor it wraps.
    closeEditor();
    driver.reset();
    processor.reset();
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

ChordsEditor& PanelTest::openEditor()
{
    // Returns the existing editor if one is open, so repeated calls share it.
    if (editor == nullptr)
        editor.reset (dynamic_cast<ChordsEditor*> (processor->createEditor()));
    return *editor;
}

ChordsEditor& PanelTest::openHandTickedEditor()
{
    auto& e = openEditor();
    // With the timer stopped, only `tick` advances the editor.
    e.stopTimer();
    return e;
}

void PanelTest::closeEditor()
{
    editor.reset();
}

void PanelTest::tick (int n)
{
    // Calls `timerCallback` directly `n` times, so an editor must be open.
    for (int i = 0; i < n; ++i)
        editor->timerCallback();
}

void PanelTest::startPlaying()
{
    processor->playing.store (true);
    // One 512-sample block lets the audio side take up the playing state.
    driver->process (512);
}

bool PanelTest::runUntil (const std::function<bool()>& done, int maxBlocks)
{
    // Checks `done` before each block and once more after `maxBlocks` blocks. With `maxBlocks` 0
    // it only checks once.
    for (int i = 0; i < maxBlocks; ++i)
    {
        if (done())
            return true;
        driver->process (512);
    }
    return done();
}

void PanelTest::freshProcessor()
{
    // Closes the editor before replacing the processor it points at.
    closeEditor();
    driver.reset();
    processor = std::make_unique<ChordsProcessor>();
    driver = std::make_unique<ProcessorDriver> (*processor);
}
} // namespace editortest
