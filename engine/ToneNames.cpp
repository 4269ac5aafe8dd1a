// Spelling the tones of a chord from its root letter, for the panel's note names.
#include "Chords.h"

namespace chords
{
juce::StringArray toneNames (const Chord&) { return {}; }
} // namespace chords
