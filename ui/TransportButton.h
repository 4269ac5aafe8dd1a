#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The PLAY/STOP key: a green hardware key, dark with a play arrow while stopped (toggle
// off) and lit with a stop square while playing (toggle on). A click toggles its state;
// the owner sets the state from the transport and acts on clicks. Message thread.
class TransportButton : public juce::Button
{
public:
    explicit TransportButton (const juce::String& name);
    ~TransportButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
} // namespace ui
