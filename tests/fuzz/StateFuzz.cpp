// libFuzzer target for the saved-state reader. Each input is handed to a fresh
// processor's setStateInformation as the settings file would hand it. After each: the
// processor says it took the input exactly when it did, a rejected input left the saved
// state as it was, an accepted one saves a state that reads back to the same bytes, the
// series fits its length, and the processor still plays finite audio.
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/ChordsProcessor.h"
#include "tests/support/SilentMidiPort.h"
#include "tests/support/State.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
// A stored device name opens (or not) without the system: a name of even length opens.
std::unique_ptr<ruzel::MidiOutputDevice> openEvenNames (const juce::String& identifier)
{
    if (identifier.length() % 2 != 0)
        return {};
    return std::make_unique<SilentMidiPort>();
}

// What each input starts from: a state the program wrote, with every setting off its
// default.
const char* const startingState =
    "<ChordsState seriesLength=\"5\" useSevenths=\"1\" simplify=\"0\" bpm=\"97.5\" barsPerChord=\"2\" "
    "octaves=\"5\" metronome=\"1\" clickVol=\"-3.0\" autoRollLoops=\"4\" output=\"synth:organ\" "
    "synthVol=\"-6.0\"><Series><Chord root=\"F#\" quality=\"1\" seventh=\"1\" ninth=\"0\" pinned=\"1\"/>"
    "<Chord root=\"Bb\" quality=\"0\" seventh=\"2\" ninth=\"1\" pinned=\"0\"/><Chord root=\"D\"/>"
    "<Chord root=\"G\" quality=\"4\"/><Chord root=\"Eb\" quality=\"2\" seventh=\"3\"/></Series></ChordsState>";

void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "State fuzz: %s\n", what);
    std::abort();
}

bool playsFiniteAudio (ChordsProcessor& p)
{
    constexpr int blockSize = 512;
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);
    p.playing = true;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        p.processBlock (buffer, midi);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
    }
    return true;
}

juce::ScopedJuceInitialiser_GUI* framework = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Processors need the message manager, as in the app; no display is needed. It is
    // never shut down: libFuzzer ends the run with exit(), by which time some of the
    // framework's own statics that a shutdown uses are already gone.
    framework = new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    ChordsProcessor p;
    p.midiTarget.opener = openEvenNames;
    p.random.setSeed (1);

    static const auto start = []
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (startingState)), block);
        return block;
    }();
    load (p, start);

    const auto before = stateOf (p);
    const auto generation = p.seriesGeneration;

    p.setStateInformation (data, (int) size);
    const auto after = stateOf (p);
    require (p.tookLastState() == (p.seriesGeneration != generation), "the processor misreports whether it took the state");

    if (p.seriesGeneration == generation)
    {
        require (after == before, "a rejected state changed the saved state");
    }
    else
    {
        require ((int) p.series.size() == p.seriesLength, "the series does not fit its length");
        load (p, after);
        require (stateOf (p) == after, "an accepted state does not read back to the same bytes");
    }

    require (playsFiniteAudio (p), "the processor plays a sample that is not finite");
    return 0;
}
