#include "SoundEngine.h"

#include "PianoZones.h"
#include "SoundEngineOscillators.h"

#include <algorithm>
#include <cmath>

// The voices of the built-in sound and the render of a block: note events, envelopes,
// the piano and pluck voices, the mix, echo, reverb and clip.
namespace ruzel
{
namespace
{
using namespace sound;

// Phases are brought back to 0..2 pi once they pass this, all three together.
constexpr double phaseLimit = twoPi * 1024.0;

SoundEngine::Rotation rotationFor (double step) noexcept
{
    return { std::sin (step), std::cos (step) };
}

struct FlavourSound
{
    float ampAttack, ampDecay, ampSustain;
    float release;             // the amplitude release, or its least value when it follows the hold
    bool releaseFollowsHold;   // release = max (release, min (1.1 x held seconds, 2.6))
    float modAttack, modDecay, modSustain, modRelease;
    float echoSend;
};

constexpr FlavourSound flavourSounds[flavourCount] = {
    { 0.012f, 0.25f, 0.8f,  0.9f,  true,  0.002f, 0.5f,  0.25f, 1.0f, 1.0f },   // Warm Pad
    { 0.003f, 0.25f, 0.8f,  0.45f, true,  0.002f, 0.5f,  0.25f, 1.0f, 1.0f },   // Soft Saw
    { 0.006f, 0.25f, 0.8f,  0.65f, true,  0.002f, 0.5f,  0.25f, 1.0f, 0.25f },  // Pure Sine
    { 0.006f, 0.25f, 0.8f,  0.5f,  true,  0.002f, 0.5f,  0.25f, 1.0f, 0.25f },  // Triangle
    { 0.001f, 0.1f,  1.0f,  0.18f, false, 0.002f, 0.5f,  0.25f, 1.0f, 0.0f },   // Piano
    { 0.002f, 1.2f,  0.35f, 0.35f, true,  0.001f, 0.45f, 0.03f, 0.5f, 0.8f },   // E-Piano
    { 0.004f, 0.05f, 1.0f,  0.09f, false, 0.002f, 0.5f,  0.25f, 1.0f, 0.35f },  // Organ
    { 0.28f,  0.25f, 0.8f,  0.8f,  true,  0.002f, 0.5f,  0.25f, 1.0f, 1.0f },   // Strings
    { 0.001f, 0.1f,  1.0f,  0.25f, false, 0.002f, 0.5f,  0.25f, 1.0f, 1.0f },   // Pluck
    { 0.001f, 3.5f,  0.0f,  0.35f, false, 0.001f, 0.9f,  0.0f,  0.6f, 0.8f },   // Bells
};

// Steps of w from p until the phase first passes the reduction limit (at least 1).
int stepsToReduction (double p, double w) noexcept
{
    const double estimate = std::floor ((phaseLimit - p) / w) + 1.0;
    if (! (estimate < 1.0e9))
        return 1 << 30;

    int k = std::max (1, (int) estimate);
    while (k > 1 && p + (k - 1) * w > phaseLimit)
        --k;
    while (p + k * w <= phaseLimit)
        ++k;
    return k;
}

void reducePhases (SoundEngine::Voice& v) noexcept
{
    v.phase = std::fmod (v.phase, twoPi);
    v.phaseSharp = std::fmod (v.phaseSharp, twoPi);
    v.phaseFlat = std::fmod (v.phaseFlat, twoPi);
}

// Moves the three phases on by n samples of step w (the sharp and flat ones in
// proportion), reducing them where the main one passes the limit. Sample k of a run
// is at phase + k w, which is what the oscillators' rotations produce.
void advancePhases (SoundEngine::Voice& v, int n, double w) noexcept
{
    while (n > 0)
    {
        const int toReduction = stepsToReduction (v.phase, w);
        const int k = std::min (n, toReduction);
        v.phase += k * w;
        v.phaseSharp += k * (1.0055 * w);
        v.phaseFlat += k * (0.9965 * w);
        if (k == toReduction)
            reducePhases (v);
        n -= k;
    }
}

// The first k >= 0 at which start + k step reaches limit, at most cap.
int stepsToReach (double start, double step, double limit, int cap) noexcept
{
    if (start >= limit)
        return 0;

    const double estimate = std::ceil ((limit - start) / step);
    if (! (estimate < (double) cap))
        return cap;

    int k = std::max (1, (int) estimate);
    while (k > 1 && start + (k - 1) * step >= limit)
        --k;
    while (k < cap && start + k * step < limit)
        ++k;
    return k;
}

// The envelope's next n values, exactly as n calls of its getNextSample: the framework
// applies a steady sustain in one vector multiply, and stepping a local copy lets the
// compiler keep the envelope in registers (the values cannot alias it).
void envelopeValues (juce::ADSR& envelope, float* values, int n) noexcept
{
    std::fill_n (values, n, 1.0f);
    float* channels[] = { values };
    juce::AudioBuffer<float> view (channels, 1, n);
    auto local = envelope;
    local.applyEnvelopeToBuffer (view, 0, n);
    envelope = local;
}

// Both envelopes of a modulated voice at once: their steps are independent, so the
// processor overlaps them.
void envelopeValues (juce::ADSR& first, float* firstValues, juce::ADSR& second, float* secondValues, int n) noexcept
{
    auto a = first;
    auto b = second;
    for (int k = 0; k < n; ++k)
    {
        firstValues[k] = a.getNextSample();
        secondValues[k] = b.getNextSample();
    }
    first = a;
    second = b;
}

// Whether a held note's envelope has had the time to reach its sustain. Only used to
// pick the quicker way of stepping it, so an estimate serves.
bool likelySustaining (const juce::ADSR& envelope, const SoundEngine::Voice& v, double sampleRate) noexcept
{
    const auto& p = envelope.getParameters();
    return v.note >= 0 && v.heldSamples > (p.attack + p.decay) * sampleRate * 1.01 + 16.0;
}

double lfoStepFor (Flavour flavour, double sampleRate) noexcept
{
    return twoPi * (flavour == Flavour::ePiano ? 4.6 : 6.0) / sampleRate;
}

// The sines each flavour runs, in the order its oscillator reads them.
void setRotations (SoundEngine::Voice& v, double sampleRate) noexcept
{
    const double w = twoPi * v.frequency / sampleRate;
    auto& r = v.rotations;

    switch (v.flavour)
    {
        case Flavour::warmPad:
        case Flavour::strings:
            r[0] = rotationFor (v.flavour == Flavour::warmPad ? 0.5 * w : w);
            r[1] = rotationFor (1.0055 * w);
            r[2] = rotationFor (0.9965 * w);
            break;
        case Flavour::ePiano:
            r[0] = rotationFor (w);
            r[1] = rotationFor (3.58 * w);
            r[2] = rotationFor (lfoStepFor (Flavour::ePiano, sampleRate));
            break;
        case Flavour::organ:
            r[0] = rotationFor (0.5 * w);
            r[1] = rotationFor (lfoStepFor (Flavour::organ, sampleRate));
            break;
        case Flavour::bells:
            r[0] = rotationFor (w);
            r[1] = rotationFor (2.74 * w);
            r[2] = rotationFor (5.43 * w);
            r[3] = rotationFor (8.9 * w);
            break;
        case Flavour::softSaw:
        case Flavour::pureSine:
        case Flavour::triangle:
            r[0] = rotationFor (w);
            break;
        case Flavour::piano:
        case Flavour::pluck:
        default:
            break;
    }
}
} // namespace

//==============================================================================
SoundEngine::SoundEngine() : wideVectors (cpuHasWideVectors()) {}

void SoundEngine::prepare (double sampleRateToUse)
{
    sampleRate = sampleRateToUse;
    if (sampleRate <= 0.0)
        return;

    const auto pluckSize = (size_t) std::max (1024, (int) (sampleRate * 0.125));

    for (auto& v : voices)
    {
        v.ampEnv.setSampleRate (sampleRate);
        v.modEnv.setSampleRate (sampleRate);
        v.ampEnv.setParameters ({ 0.012f, 0.25f, 0.8f, 2.2f });
        v.modEnv.setParameters ({ 0.002f, 0.5f, 0.25f, 1.0f });
        v.ampEnv.reset();
        v.modEnv.reset();
        v.phase = v.phaseSharp = v.phaseFlat = 0.0;
        v.lfoPhase = 0.0;
        v.note = -1;
        v.zoneSamples = nullptr;
        v.pluckLine.assign (pluckSize, 0.0f);
    }

    stealIndex = 0;

    delayLeft.assign ((size_t) std::max (1, (int) (sampleRate * 0.32)), 0.0f);
    delayRight.assign ((size_t) std::max (1, (int) (sampleRate * 0.48)), 0.0f);
    delayPosLeft = delayPosRight = 0;

    dryBus.assign (8192, 0.0f);
    sendBus.assign (8192, 0.0f);

    reverb.setSampleRate (sampleRate);
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.7f;
    parameters.damping = 0.35f;
    parameters.wetLevel = 0.33f;
    parameters.dryLevel = 0.85f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
    reverb.reset();
}

void SoundEngine::render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& events, Flavour flavour, float gain)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    // Empty echo lines mean prepare has not run yet: there is nothing to render with.
    if (sampleRate <= 0.0 || n < 1 || channels < 1 || delayLeft.empty() || delayRight.empty())
        return;

    if ((size_t) n > dryBus.size())
    {
        dryBus.resize ((size_t) n);
        sendBus.resize ((size_t) n);
    }
    std::fill_n (dryBus.begin(), n, 0.0f);
    std::fill_n (sendBus.begin(), n, 0.0f);

    // The flavour indexes the engine's tables, so it is kept to the ten there are.
    const auto blockFlavour = static_cast<Flavour> (juce::jlimit (0, flavourCount - 1, (int) flavour));

    int position = 0;
    for (const auto metadata : events)
    {
        const int at = juce::jlimit (0, n, metadata.samplePosition);
        if (at > position)
        {
            renderVoices (position, at, gain);
            position = at;
        }
        handleEvent (metadata.data, metadata.numBytes, blockFlavour);
    }
    renderVoices (position, n, gain);

    // Echo: each line feeds back 0.35 of itself and is heard at 0.3.
    const float* dry = dryBus.data();
    const float* send = sendBus.data();
    auto echoInto = [n, dry, send] (float* out, std::vector<float>& line, int& linePos)
    {
        const int size = (int) line.size();
        float* d = line.data();

        // In runs that do not wrap around the line, so that each run vectorizes.
        for (int i = 0; i < n;)
        {
            const int run = std::min (n - i, size - linePos);
            float* at = d + linePos;
            for (int k = 0; k < run; ++k)
            {
                const float y = at[k];
                at[k] = 0.35f * y + send[i + k];
                out[i + k] += dry[i + k] + 0.3f * y;
            }
            i += run;
            linePos += run;
            if (linePos >= size)
                linePos = 0;
        }
    };

    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    echoInto (left, delayLeft, delayPosLeft);
    if (right != nullptr)
    {
        echoInto (right, delayRight, delayPosRight);
        reverb.processStereo (left, right, n);
    }
    else
    {
        reverb.processMono (left, n);
    }

    float largest = 0.0f;
    for (float* out : { left, right })
    {
        if (out == nullptr)
            continue;
        softClip (out, n, wideVectors);
        const auto range = juce::FloatVectorOperations::findMinAndMax (out, n);
        largest = std::max ({ largest, -range.getStart(), range.getEnd() });
    }
    peak = largest;
}

//==============================================================================
void SoundEngine::handleEvent (const juce::uint8* data, int numBytes, Flavour flavour)
{
    if (numBytes < 3)
        return;

    const int status = data[0] & 0xf0;
    const int number = data[1] & 0x7f;
    const int value = data[2] & 0x7f;

    if (status == 0x90 && value > 0)
        startNote (number, value, flavour);
    else if (status == 0x80 || status == 0x90)
        releaseNotes (number, false);
    else if (status == 0xb0 && number == 123)
        releaseNotes (-1, true);
}

void SoundEngine::startNote (int note, int velocityByte, Flavour flavour)
{
    Voice* chosen = nullptr;
    for (auto& v : voices)
    {
        if (! v.ampEnv.isActive())
        {
            chosen = &v;
            break;
        }
    }

    if (chosen == nullptr)
    {
        chosen = &voices[(size_t) stealIndex];
        stealIndex = (stealIndex + 1) % numVoices;
    }

    auto& v = *chosen;
    const float velocity = (float) velocityByte * (1.0f / 127.0f);
    const auto& sound = flavourSounds[(size_t) flavour];

    v.frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    v.velocity = velocity;
    v.level = flavour == Flavour::piano ? 0.08f + 0.92f * std::pow (velocity, 1.35f)
                               : 0.06f + 0.94f * std::pow (velocity, 1.7f);
    v.note = note;
    v.heldSamples = 0;
    v.flavour = flavour;
    v.lfoPhase = 0.0;
    v.zoneSamples = nullptr;
    v.phase = v.phaseSharp = v.phaseFlat = 0.0;

    // The release is the note-off's business.
    auto amp = v.ampEnv.getParameters();
    amp.attack = sound.ampAttack;
    amp.decay = sound.ampDecay;
    amp.sustain = sound.ampSustain;
    v.ampEnv.setParameters (amp);
    v.modEnv.setParameters ({ sound.modAttack, sound.modDecay, sound.modSustain, sound.modRelease });

    if (flavour == Flavour::pluck && ! v.pluckLine.empty())
    {
        v.pluckLength = juce::jlimit (2, std::max (2, (int) v.pluckLine.size() - 1), (int) (sampleRate / v.frequency));
        v.pluckPos = 0;

        // Filtered noise, the same for the same note and velocity.
        juce::Random random ((juce::int64) (velocity * 127.0f) + (juce::int64) note * 7919);
        const float smoothing = 0.2f + 0.75f * velocity;
        float y = 0.0f;
        for (int i = 0; i < v.pluckLength; ++i)
        {
            const float x = 2.0f * random.nextFloat() - 1.0f;
            y = y + smoothing * (x - y);
            v.pluckLine[(size_t) i] = y;
        }

        // The loop falls by 60 dB in t seconds.
        const double t = juce::jlimit (0.8, 3.0, 750.0 / v.frequency + 0.6);
        v.pluckLoss = (float) std::pow (0.001, 1.0 / (v.frequency * t));
    }

    if (flavour == Flavour::piano)
    {
        if (const auto* zone = pickZone (note, velocity))
        {
            v.zoneSamples = &zone->samples;
            v.zonePos = 0.0;
            v.zoneRate = std::pow (2.0, (note - zone->note) / 12.0) * zone->sampleRate / sampleRate;
        }
    }

    setRotations (v, sampleRate);

    v.ampEnv.noteOn();
    v.modEnv.noteOn();
}

void SoundEngine::releaseNotes (int note, bool allNotes)
{
    for (auto& v : voices)
    {
        if (v.note < 0 || (! allNotes && v.note != note))
            continue;

        const auto& sound = flavourSounds[(size_t) v.flavour];
        auto amp = v.ampEnv.getParameters();
        amp.release = sound.release;
        if (sound.releaseFollowsHold)
        {
            const float held = (float) v.heldSamples / (float) sampleRate;
            amp.release = std::max (sound.release, std::min (1.1f * held, 2.6f));
        }
        v.ampEnv.setParameters (amp);

        v.ampEnv.noteOff();
        v.modEnv.noteOff();
        v.note = -1;
    }
}

//==============================================================================
void SoundEngine::renderVoices (int start, int end, float gain)
{
    if (end <= start)
        return;

    for (auto& v : voices)
    {
        if (! v.ampEnv.isActive())
            continue;

        renderVoice (v, start, end, gain);

        if (v.note >= 0)
            v.heldSamples += end - start;
    }
}

void SoundEngine::renderVoice (Voice& v, int start, int end, float gain)
{
    if (v.flavour == Flavour::piano)
        renderPiano (v, start, end, gain);
    else if (v.flavour == Flavour::pluck)
        renderPluck (v, start, end, gain);
    else
        renderOscillator (v, start, end, gain);
}

void SoundEngine::mixVoice (int position, int n, float scale, float echo) noexcept
{
    const float* o = scratch.output;
    const float* amp = scratch.amplitude;
    float* dry = dryBus.data() + position;
    float* send = sendBus.data() + position;

    for (int k = 0; k < n; ++k)
    {
        const float x = o[k] * amp[k] * scale;
        dry[k] += x;
        send[k] += x * echo;
    }
}

void SoundEngine::renderPiano (Voice& v, int start, int end, float gain)
{
    const double w = twoPi * v.frequency / sampleRate;
    const float scale = gain * 0.16f * v.level;
    const float echo = flavourSounds[(size_t) Flavour::piano].echoSend;
    const auto* zone = v.zoneSamples;
    const double last = zone != nullptr ? (double) (zone->getNumSamples() - 2) : 0.0;

    for (int position = start; position < end;)
    {
        const int wanted = std::min (end - position, chunkSize);

        // The recording (or a missing one) ends the voice at the sample that reaches
        // its last two samples.
        const int n = zone != nullptr ? stepsToReach (v.zonePos, v.zoneRate, last, wanted) : 0;
        if (n == 0)
        {
            v.ampEnv.reset();
            return;
        }

        envelopeValues (v.ampEnv, scratch.amplitude, n);

        const float* data = zone->getReadPointer (0);
        const double pos = v.zonePos, rate = v.zoneRate;
        float* o = scratch.output;
        for (int k = 0; k < n; ++k)
        {
            const double at = pos + k * rate;
            const int index = (int) at;
            const float fraction = (float) (at - index);
            const float a = data[index];
            o[k] = 1.35f * (a + fraction * (data[index + 1] - a));
        }

        v.zonePos = pos + n * rate;
        advancePhases (v, n, w);
        mixVoice (position, n, scale, echo);
        position += n;
    }
}

void SoundEngine::renderPluck (Voice& v, int start, int end, float gain)
{
    const double w = twoPi * v.frequency / sampleRate;
    const float scale = gain * 0.16f * v.level;
    const float echo = flavourSounds[(size_t) Flavour::pluck].echoSend;
    const float loss = v.note < 0 ? v.pluckLoss * 0.9985f : v.pluckLoss;
    const int length = std::max (1, v.pluckLength);
    float* line = v.pluckLine.data();

    if (line == nullptr || (int) v.pluckLine.size() < length)
        return;

    for (int position = start; position < end;)
    {
        const int n = std::min (end - position, chunkSize);
        envelopeValues (v.ampEnv, scratch.amplitude, n);

        float* o = scratch.output;
        int pos = v.pluckPos;
        for (int k = 0; k < n; ++k)
        {
            const float out = line[pos];
            int next = pos + 1;
            if (next >= length)
                next = 0;
            line[pos] = (out + line[next]) * 0.5f * loss;
            pos = next;
            o[k] = 0.95f * out;
        }
        v.pluckPos = pos;

        advancePhases (v, n, w);
        mixVoice (position, n, scale, echo);
        position += n;
    }
}

void SoundEngine::renderOscillator (Voice& v, int start, int end, float gain)
{
    const auto f = v.flavour;
    const float scale = gain * 0.16f * v.level;
    const float echo = flavourSounds[(size_t) f].echoSend;
    const bool modulated = f == Flavour::warmPad || f == Flavour::ePiano || f == Flavour::bells;
    const auto evaluate = wideVectors ? evaluateWide : evaluatePortable;

    Pass pass;
    pass.flavour = f;
    pass.w = twoPi * v.frequency / sampleRate;
    pass.h = (int) (sampleRate * 0.35 / std::max (v.frequency, 20.0));
    pass.m = (size_t) juce::jlimit (3, 9, pass.h);
    pass.velocity = v.velocity;
    pass.rotations = v.rotations.data();
    pass.modulation = scratch.modulation;
    pass.output = scratch.output;
    pass.sine = scratch.sine;
    pass.cosine = scratch.cosine;
    const double w = pass.w;

    for (int position = start; position < end;)
    {
        const int wanted = std::min (end - position, chunkSize);
        pass.p = v.phase;
        pass.q = v.phaseSharp;
        pass.r = v.phaseFlat;
        pass.lfo = v.lfoPhase;

        // A pass ends where the phases are reduced, so that the rotations of the next
        // pass start from the reduced phases.
        int n = 0;
        if (f == Flavour::organ)
        {
            pass.n = wanted;
            (wideVectors ? organStepsWide : organStepsPortable) (pass);

            const double* rs = scratch.sine[2];
            const double* rc = scratch.cosine[2];
            const double* step = scratch.sine[3];
            const double* pairSin = scratch.sine[1];
            const double* pairCos = scratch.cosine[3];
            const double* pairStep = scratch.cosine[1];
            double* sh = scratch.sine[0];
            double* ch = scratch.cosine[0];
            double s = std::sin (0.5 * pass.p), c = std::cos (0.5 * pass.p);
            double phase = pass.p;

            // Two samples a step: the odd one is worked out from the even one, off the
            // chain of dependent steps.
            while (n < wanted)
            {
                const int k = n;
                sh[k] = s;
                ch[k] = c;
                sh[k + 1] = s * rc[k] + c * rs[k];
                ch[k + 1] = c * rc[k] - s * rs[k];

                const double next = phase + step[k];
                if (next > phaseLimit || k + 1 == wanted)
                {
                    phase = next;
                    n = k + 1;
                    break;
                }

                const double nextS = s * pairCos[k] + c * pairSin[k];
                c = c * pairCos[k] - s * pairSin[k];
                s = nextS;
                phase += pairStep[k];
                n = k + 2;
                if (phase > phaseLimit)
                    break;
            }

            v.phase = phase;
            v.phaseSharp = pass.q + n * (1.0055 * w);
            v.phaseFlat = pass.r + n * (0.9965 * w);
            if (phase > phaseLimit)
                reducePhases (v);
            v.lfoPhase = pass.lfo + n * lfoStepFor (Flavour::organ, sampleRate);
        }
        else
        {
            const int toReduction = stepsToReduction (pass.p, w);
            n = std::min (wanted, toReduction);
            v.phase = pass.p + n * w;
            v.phaseSharp = pass.q + n * (1.0055 * w);
            v.phaseFlat = pass.r + n * (0.9965 * w);
            if (n == toReduction)
                reducePhases (v);
            if (f == Flavour::ePiano)
                v.lfoPhase = pass.lfo + n * lfoStepFor (Flavour::ePiano, sampleRate);
        }
        pass.n = n;

        // Both ways give the same values; stepping the two together is quicker while
        // neither envelope has settled on its sustain.
        if (modulated && ! likelySustaining (v.ampEnv, v, sampleRate) && ! likelySustaining (v.modEnv, v, sampleRate))
        {
            envelopeValues (v.ampEnv, scratch.amplitude, v.modEnv, scratch.modulation, n);
        }
        else
        {
            envelopeValues (v.ampEnv, scratch.amplitude, n);
            if (modulated)
                envelopeValues (v.modEnv, scratch.modulation, n);
        }

        evaluate (pass);
        mixVoice (position, n, scale, echo);
        position += n;
    }
}
} // namespace ruzel
