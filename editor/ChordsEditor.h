#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ChordsProcessor;

// A plain panel until the instrument panel lands: shows the current progression
// and offers Roll and Play.
class ChordsEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    explicit ChordsEditor (ChordsProcessor& processor);
    ~ChordsEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void refresh();

    ChordsProcessor& processor;
    juce::TextButton rollButton { "Roll" };
    juce::TextButton playButton { "Play" };
    juce::Label seriesLabel;
    int shownGeneration = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordsEditor)
};
