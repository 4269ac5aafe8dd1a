// Saving and restoring the processor's settings and series in the framework's
// XML-in-binary state form.
#include "ChordsProcessor.h"
#include "OutputRouting.h"
#include "Settings.h"
#include "XmlTextCheck.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The framework's conversion of text to a double overflows a signed int on an
// exponent of ten or more digits. Such an exponent means infinity or zero whatever its
// digits are; nine nines mean the same and stay within that int. Every other text
// gives the framework's result.
double doubleFromText (const juce::String& text)
{
    auto bytes = text.toStdString();
    for (auto e = bytes.find_first_of ("eE"); e != std::string::npos; e = bytes.find_first_of ("eE", e + 1))
    {
        auto start = e + 1;
        if (start < bytes.size() && (bytes[start] == '+' || bytes[start] == '-'))
            ++start;
        while (start < bytes.size() && bytes[start] == '0')
            ++start;
        auto end = start;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;
        if (end - start >= 10)
            bytes.replace (start, end - start, "999999999");
    }
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).getDoubleValue();
}

int readInt (const juce::ValueTree& tree, const ruzel::settings::IntSetting& setting, int fallback)
{
    return setting.clamp ((int) tree.getProperty (setting.name, fallback));
}

int readInt (const juce::ValueTree& tree, const ruzel::settings::IntSetting& setting)
{
    return readInt (tree, setting, setting.fallback);
}

bool readBool (const juce::ValueTree& tree, const ruzel::settings::BoolSetting& setting)
{
    return (bool) tree.getProperty (setting.name, setting.fallback);
}

// A text such as "nan" or "inf" would pass a clamp unchanged; such a value takes the default.
float readFloat (const juce::ValueTree& tree, const ruzel::settings::FloatSetting& setting)
{
    const auto* value = tree.getPropertyPointer (setting.name);
    const auto number = value != nullptr ? doubleFromText (value->toString()) : setting.fallback;
    return (float) setting.clamp (std::isfinite (number) ? number : setting.fallback);
}

juce::String readText (const juce::ValueTree& tree, const ruzel::settings::TextSetting& setting)
{
    return tree.getProperty (setting.name, setting.fallback).toString();
}

template <typename Setting, typename Value>
void write (juce::ValueTree& tree, const Setting& setting, const Value& value)
{
    tree.setProperty (setting.name, value, nullptr);
}
} // namespace

void ChordsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("ChordsState");
    write (state, ruzel::settings::seriesLength, seriesLength);
    write (state, ruzel::settings::useSevenths, useSevenths);
    write (state, ruzel::settings::simplify, simplify);
    write (state, ruzel::settings::sus, sus);
    write (state, ruzel::settings::ninths, ninths);
    write (state, ruzel::settings::bpm, (double) bpm.load());
    write (state, ruzel::settings::barsPerChord, barsPerChord.load());
    write (state, ruzel::settings::octaves, octaves.load());
    write (state, ruzel::settings::smoothVoicing, smoothVoicing.load());
    write (state, ruzel::settings::openVoicing, openVoicing.load());
    write (state, ruzel::settings::bassNote, bassNote.load());
    write (state, ruzel::settings::earMode, earMode.load());
    write (state, ruzel::settings::metronome, metronome.load());
    write (state, ruzel::settings::clickVol, (double) clickVol.load());
    write (state, ruzel::settings::autoRoll, autoRoll.load());
    write (state, ruzel::settings::autoRollLoops, autoRollLoops.load());
    write (state, ruzel::settings::output, ruzel::currentOutputChoice (builtInSound, flavour, midiTarget));
    write (state, ruzel::settings::synthVol, (double) synthVol.load());
    write (state, ruzel::settings::noteVelocity, noteVelocity.load());

    juce::ValueTree seriesTree ("Series");
    for (size_t i = 0; i < series.size(); ++i)
    {
        const auto& chord = series[i];
        juce::ValueTree chordTree ("Chord");
        write (chordTree, ruzel::settings::root, chord.root);
        write (chordTree, ruzel::settings::quality, (int) chord.quality);
        write (chordTree, ruzel::settings::seventh, (int) chord.seventh);
        write (chordTree, ruzel::settings::ninth, chord.ninth);
        write (chordTree, ruzel::settings::pinned, i < (size_t) maxSeriesLength && pins[i]);
        seriesTree.appendChild (chordTree, nullptr);
    }
    state.appendChild (seriesTree, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ChordsProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The same checks and text extraction as the framework's reader, with the
    // text checked before that reader sees it.
    lastStateTaken = false;
    if (data == nullptr || sizeInBytes < 9)
        return;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356)
        return;

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length < 1)
        return;

    // The framework's string ends the text at its first zero byte.
    const auto* text = bytes + 8;
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, length);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textSize = zero != nullptr ? (size_t) (zero - text) : available;
    if (! ruzel::xmlTextIsSafe (text, textSize, maxStateTextBytes))
        return;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) textSize));
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.hasType ("ChordsState"))
        return;

    // The state is taken. Like every other change of the series, it keeps what is
    // sounding for a revert, before the series is replaced.
    lastStateTaken = true;
    keepHeardSeries();

    seriesLength = readInt (state, ruzel::settings::seriesLength);
    useSevenths = readBool (state, ruzel::settings::useSevenths);
    simplify = readBool (state, ruzel::settings::simplify);
    sus = readBool (state, ruzel::settings::sus);
    ninths = readBool (state, ruzel::settings::ninths);
    bpm = readFloat (state, ruzel::settings::bpm);
    barsPerChord = readInt (state, ruzel::settings::barsPerChord);
    const int legacyOctave = readInt (state, ruzel::settings::legacyOctave);
    octaves = readInt (state, ruzel::settings::octaves, 1 << (legacyOctave - 2));
    smoothVoicing = readBool (state, ruzel::settings::smoothVoicing);
    openVoicing = readBool (state, ruzel::settings::openVoicing);
    bassNote = readBool (state, ruzel::settings::bassNote);
    metronome = readBool (state, ruzel::settings::metronome);
    earMode = readBool (state, ruzel::settings::earMode);
    clickVol = readFloat (state, ruzel::settings::clickVol);
    autoRoll = readBool (state, ruzel::settings::autoRoll);
    autoRollLoops = readInt (state, ruzel::settings::autoRollLoops);
    synthVol = readFloat (state, ruzel::settings::synthVol);
    noteVelocity = readInt (state, ruzel::settings::noteVelocity);
    ruzel::applyOutputChoice (readText (state, ruzel::settings::output), builtInSound, flavour, midiTarget, true);

    std::fill (std::begin (pins), std::end (pins), false);

    std::vector<chords::Chord> restored;
    const auto seriesTree = state.getChildWithName ("Series");
    for (int i = 0; i < seriesTree.getNumChildren(); ++i)
    {
        const auto chordTree = seriesTree.getChild (i);
        chords::Chord chord;
        chord.root = readText (chordTree, ruzel::settings::root);
        chord.quality = static_cast<chords::Quality> (readInt (chordTree, ruzel::settings::quality));
        chord.seventh = static_cast<chords::Seventh> (readInt (chordTree, ruzel::settings::seventh));
        chord.ninth = readBool (chordTree, ruzel::settings::ninth);
        if (i < maxSeriesLength)
            pins[i] = readBool (chordTree, ruzel::settings::pinned);
        restored.push_back (chord);
    }

    if (! restored.empty())
        series = std::move (restored);

    // Fits the series to the stored length as a length change does: surplus chords go
    // to the stash, missing ones come from it or are rolled. A state without chords
    // fits the series that was there.
    setSeriesLength (seriesLength);
}
