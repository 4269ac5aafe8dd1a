#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The piano keyboard strip of the hardware look.
namespace ui::hw
{
// A recessed bed with the keys from `lowestNote` to `highestNote` (MIDI numbers, both
// included). `litAmount` gives each note's lit amount: 0 or less unlit, 0.999 or more
// fully lit, in between a fill from the bottom of the key; lit keys glow in the accent
// and the black keys cast a soft shadow onto the white ones. The function must be set
// and give the same value each time it is asked during one call (it is asked several
// times per note). The blurs of the glow and shadow are kept between paints
// (ui/KeptBlurs.h); message thread only.
void keybed (juce::Graphics& g, juce::Rectangle<float> area, int lowestNote, int highestNote,
             const std::function<float (int)>& litAmount, juce::Colour accent);

// The geometry keybed draws with, for callers that need to know where a key is.
struct KeybedLayout
{
    juce::Rectangle<float> keys;       // the bed reduced by 4 px on every side
    int whiteKeys = 0;                 // white notes in the range
    float pitch = 0.0f;                // width of one white key plus its 1-px gap
    juce::Rectangle<int> layer;        // area of the glow and shadow images

    // True when the range has white keys and the keys area has room for them.
    bool hasKeys() const noexcept { return whiteKeys > 0 && keys.getWidth() > 0.0f; }
    // The i-th white key from the lowest note.
    juce::Rectangle<float> whiteKey (int index) const noexcept;
    // A black key that follows `whiteKeysBefore` white keys of the range.
    juce::Rectangle<float> blackKey (int whiteKeysBefore) const noexcept;
};

KeybedLayout keybedLayout (juce::Rectangle<float> area, int lowestNote, int highestNote);

// True for the pitch classes of C#, D#, F#, G# and A#, negative notes included.
bool isBlackKey (int note) noexcept;
} // namespace ui::hw
