#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editor/ChordsEditor.h"
#include "engine/ChordsProcessor.h"
#include "tests/support/ProcessorDriver.h"

// A real processor with its panel, driven offline: blocks through the driver, timer ticks
// by hand, the message loop pumped where the framework posts work. The walkthrough is
// marked as seen (so the panel opens without it) unless a test asks for a first run.
namespace editortest
{
// Marks the walkthrough seen or not in the test run's preference file.
void setWalkthroughSeen (bool seen);

// Runs the message loop for about `ms` milliseconds (posted calls, async clicks).
void pump (int ms = 30);

// A left-button mouse event on `c` at `at` (c's coordinates), as the framework makes them.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<int> at,
                             juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                             int clicks = 1);

// A click as the user makes it: posted, then delivered by the message loop, so a button
// that toggles on click has its new state when its action runs.
void click (juce::Button& button);

// A press on segment `index` of a selector laid out left to right.
void clickSegment (ui::SegmentedSelector& selector, int index);

// The guided-tour overlays anywhere below `root`.
int tourOverlaysIn (juce::Component& root);

// The default look-and-feel goes back to the framework's after each test, so the panel's
// install of the hardware look does not leak into unrelated tests.
class PanelTest : public ::testing::Test
{
protected:
    PanelTest();
    ~PanelTest() override;

    // Builds the editor (once per test unless torn down with closeEditor).
    ChordsEditor& openEditor();
    void closeEditor();

    // Builds the editor with its own timer stopped, so that pumping the message loop runs
    // no tick and only tick() does: for tests that count ticks or check a tick's effect.
    ChordsEditor& openHandTickedEditor();

    // n timer ticks, as the editor's 33 ms timer would run them.
    void tick (int n = 1);

    // Starts the transport and runs one block so the audio thread has taken the loop.
    void startPlaying();

    // Runs 512-sample blocks until `done` holds (at most `maxBlocks`); false if it never did.
    bool runUntil (const std::function<bool()>& done, int maxBlocks = 2000);

    // A new processor and driver (the editor closed first), for tables whose rows each
    // start from a fresh panel.
    void freshProcessor();

    std::unique_ptr<ChordsProcessor> processor;
    std::unique_ptr<ProcessorDriver> driver;
    std::unique_ptr<ChordsEditor> editor;
};
} // namespace editortest
