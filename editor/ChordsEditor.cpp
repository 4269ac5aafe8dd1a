#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"

ChordsEditor::ChordsEditor (ChordsProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    rollButton.onClick = [this]
    {
        processor.rollSeries();
        refresh();
    };
    playButton.onClick = [this]
    {
        processor.playing.store (! processor.playing.load());
        refresh();
    };

    seriesLabel.setJustificationType (juce::Justification::centred);
    seriesLabel.setFont (juce::Font (28.0f));

    addAndMakeVisible (seriesLabel);
    addAndMakeVisible (rollButton);
    addAndMakeVisible (playButton);

    setSize (640, 240);
    refresh();
    startTimer (33);
}

ChordsEditor::~ChordsEditor() = default;

void ChordsEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d22));
}

void ChordsEditor::resized()
{
    auto area = getLocalBounds().reduced (16);
    auto buttons = area.removeFromBottom (40);
    rollButton.setBounds (buttons.removeFromLeft (120));
    buttons.removeFromLeft (12);
    playButton.setBounds (buttons.removeFromLeft (120));
    seriesLabel.setBounds (area);
}

void ChordsEditor::timerCallback()
{
    if (processor.seriesGeneration != shownGeneration)
        refresh();
}

void ChordsEditor::refresh()
{
    shownGeneration = processor.seriesGeneration;

    juce::StringArray names;
    for (const auto& chord : processor.series)
        names.add (chord.text());

    seriesLabel.setText (names.joinIntoString ("   "), juce::dontSendNotification);
    playButton.setButtonText (processor.playing.load() ? "Stop" : "Play");
}
