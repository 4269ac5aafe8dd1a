#pragma once

#include <gtest/gtest.h>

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

    // n timer ticks, as the editor's 33 ms timer would run them.
    void tick (int n = 1);

    // Starts the transport and runs one block so the audio thread has taken the loop.
    void startPlaying();

    std::unique_ptr<ChordsProcessor> processor;
    std::unique_ptr<ProcessorDriver> driver;
    std::unique_ptr<ChordsEditor> editor;
};

// The whole editor painted into an image with the software renderer.
juce::Image snapshot (ChordsEditor& editor);
} // namespace editortest
