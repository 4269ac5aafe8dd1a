#include "EditorFixture.h"

#include "ui/Preferences.h"

namespace editortest
{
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

PanelTest::PanelTest()
{
    setWalkthroughSeen (true);
    processor = std::make_unique<ChordsProcessor>();
    driver = std::make_unique<ProcessorDriver> (*processor);
}

PanelTest::~PanelTest()
{
    closeEditor();
    driver.reset();
    processor.reset();
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

ChordsEditor& PanelTest::openEditor()
{
    if (editor == nullptr)
        editor.reset (dynamic_cast<ChordsEditor*> (processor->createEditor()));
    return *editor;
}

void PanelTest::closeEditor()
{
    editor.reset();
}

void PanelTest::tick (int n)
{
    for (int i = 0; i < n; ++i)
        editor->timerCallback();
}

void PanelTest::startPlaying()
{
    processor->playing.store (true);
    driver->process (512);
}

juce::Image snapshot (ChordsEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace editortest
