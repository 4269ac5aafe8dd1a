#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Flavour.h"

#include <array>
#include <vector>

namespace ruzel
{
// The built-in instrument: 32 voices of nine synthesized flavours and the sampled
// piano, two echo lines, a reverb and a soft clipper. Renders on the audio thread,
// without locks and, once prepared, without allocating (a block longer than any
// before, and than 8192 samples, grows the two buses once).
class SoundEngine
{
public:
    static constexpr int numVoices = 32;

    // Oscillator state set at note-on: one sample's step of each sine the flavour runs.
    struct Rotation
    {
        double sin1 = 0.0, cos1 = 1.0;
    };

    struct Voice
    {
        juce::ADSR ampEnv;      // the voice is busy exactly while this is active
        juce::ADSR modEnv;      // used by the Warm Pad, the E-Piano and the Bells
        double phase = 0.0, phaseSharp = 0.0, phaseFlat = 0.0;  // radians; x1, x1.0055, x0.9965
        double frequency = 440.0;
        double lfoPhase = 0.0;  // vibrato or tremolo of two flavours
        float level = 0.0f;     // from the velocity curve
        float velocity = 0.0f;  // note-on velocity / 127
        int note = -1;          // -1 once released (or never used)
        int heldSamples = 0;    // rendered since note-on while held
        Flavour flavour = Flavour::warmPad;  // fixed at note-on
        std::vector<float> pluckLine;
        int pluckLength = 0;
        int pluckPos = 0;
        float pluckLoss = 0.0f;
        const juce::AudioBuffer<float>* zoneSamples = nullptr;  // the piano recording
        double zonePos = 0.0;   // in zone samples
        double zoneRate = 1.0;  // zone samples per output sample

        std::array<Rotation, 4> rotations {};
    };

    SoundEngine();

    // Not concurrent with render. Silences every voice and empties the echo and reverb.
    void prepare (double sampleRate);

    // Adds the sound of the block's note events to channel 0 (and 1) of the buffer,
    // with echo, reverb and soft clip; `flavour` is for new notes, `gain` is linear.
    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& events, Flavour flavour, float gain);

    std::array<Voice, numVoices> voices;
    int stealIndex = 0;
    double sampleRate = 44100.0;
    std::vector<float> delayLeft, delayRight;  // 0.32 s and 0.48 s
    int delayPosLeft = 0, delayPosRight = 0;
    std::vector<float> dryBus, sendBus;
    juce::Reverb reverb;
    float peak = 0.0f;  // largest absolute sample of the last block, after the clip

    // The oscillators run on the processor's wide vector unit (AVX2 with FMA) when it
    // has one; both ways give the same sound. Tests switch it off to check the other.
    bool wideVectors = false;

    // The soft clip of the output: each sample becomes its hyperbolic tangent.
    static void softClip (float* samples, int n, bool wideVectors) noexcept;

    // Samples per oscillator pass. The pass buffers' rows are padded so that no two
    // sit a multiple of 4 KB apart, which would make the processor hold loads back
    // behind unrelated stores.
    static constexpr int chunkSize = 512;
    static constexpr int scratchRow = chunkSize + 24;

private:
    void handleEvent (const juce::uint8* data, int numBytes, Flavour flavour);
    void startNote (int note, int velocityByte, Flavour flavour);
    void releaseNotes (int note, bool allNotes);
    void renderVoices (int start, int end, float gain);
    void renderVoice (Voice& voice, int start, int end, float gain);
    void renderOscillator (Voice& voice, int start, int end, float gain);
    void renderPiano (Voice& voice, int start, int end, float gain);
    void renderPluck (Voice& voice, int start, int end, float gain);
    void mixVoice (int position, int n, float scale, float echo) noexcept;

    struct Scratch
    {
        double sine[4][scratchRow];
        double cosine[4][scratchRow];
        float amplitude[scratchRow];
        float modulation[scratchRow];
        float output[scratchRow];
    };
    Scratch scratch {};

    JUCE_DECLARE_NON_COPYABLE (SoundEngine)
};
} // namespace ruzel
