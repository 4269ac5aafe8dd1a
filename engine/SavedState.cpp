// Saving and restoring the processor's settings and series in the framework's
// XML-in-binary state form.
#include "ChordsProcessor.h"
#include "OutputRouting.h"

#include <expat.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The parser and the tree conversion recurse per element; a state file that nests
// deeper than any real state could would otherwise be able to exhaust the stack.
constexpr int maxElementDepth = 64;

// The framework's XML reader is not made for hostile input: it has looped forever,
// recursed without limit and read past the end of a text. So a text reaches it only
// after Expat has found it to be well-formed UTF-8 XML, shallow enough, and free of
// the markup the program never writes (document type declarations, whose entities
// could expand without bound, and processing instructions).
class StateTextCheck
{
public:
    static bool accepts (const char* text, size_t size)
    {
        if (size > ChordsProcessor::maxStateTextBytes)
            return false;

        // The text is always read as UTF-8, whatever its declaration claims, as the
        // framework's reader does.
        const auto parser = XML_ParserCreate ("UTF-8");
        if (parser == nullptr)
            return false;

        StateTextCheck check { parser };
        XML_SetUserData (parser, &check);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);

        const auto status = XML_Parse (parser, text, (int) size, XML_TRUE);
        XML_ParserFree (parser);
        return status == XML_STATUS_OK && ! check.rejected;
    }

private:
    explicit StateTextCheck (XML_Parser p) : parser (p) {}

    void reject()
    {
        rejected = true;
        XML_StopParser (parser, XML_FALSE);
    }

    static StateTextCheck& of (void* userData) { return *static_cast<StateTextCheck*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& check = of (userData);
        if (++check.depth > maxElementDepth)
            check.reject();
    }

    static void XMLCALL endElement (void* userData, const XML_Char*) { --of (userData).depth; }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        of (userData).reject();
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).reject();
    }

    XML_Parser parser;
    int depth = 0;
    bool rejected = false;
};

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

int readInt (const juce::ValueTree& tree, const juce::Identifier& name, int fallback, int lo, int hi)
{
    return juce::jlimit (lo, hi, (int) tree.getProperty (name, fallback));
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    return (bool) tree.getProperty (name, fallback);
}

// A text such as "nan" or "inf" would pass a clamp unchanged; such a value takes the default.
float readFloat (const juce::ValueTree& tree, const juce::Identifier& name, double fallback, double lo, double hi)
{
    const auto* value = tree.getPropertyPointer (name);
    const auto number = value != nullptr ? doubleFromText (value->toString()) : fallback;
    return (float) juce::jlimit (lo, hi, std::isfinite (number) ? number : fallback);
}
} // namespace

void ChordsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("ChordsState");
    state.setProperty ("seriesLength", seriesLength, nullptr);
    state.setProperty ("useSevenths", useSevenths, nullptr);
    state.setProperty ("simplify", simplify, nullptr);
    state.setProperty ("sus", sus, nullptr);
    state.setProperty ("ninths", ninths, nullptr);
    state.setProperty ("bpm", (double) bpm.load(), nullptr);
    state.setProperty ("barsPerChord", barsPerChord.load(), nullptr);
    state.setProperty ("octaves", octaves.load(), nullptr);
    state.setProperty ("smoothVoicing", smoothVoicing.load(), nullptr);
    state.setProperty ("openVoicing", openVoicing.load(), nullptr);
    state.setProperty ("bassNote", bassNote.load(), nullptr);
    state.setProperty ("earMode", earMode.load(), nullptr);
    state.setProperty ("metronome", metronome.load(), nullptr);
    state.setProperty ("clickVol", (double) clickVol.load(), nullptr);
    state.setProperty ("autoRoll", autoRoll.load(), nullptr);
    state.setProperty ("autoRollLoops", autoRollLoops.load(), nullptr);
    state.setProperty ("output", ruzel::currentOutputChoice (builtInSound, flavour, midiTarget), nullptr);
    state.setProperty ("synthVol", (double) synthVol.load(), nullptr);
    state.setProperty ("noteVelocity", noteVelocity.load(), nullptr);

    juce::ValueTree seriesTree ("Series");
    for (size_t i = 0; i < series.size(); ++i)
    {
        const auto& chord = series[i];
        juce::ValueTree chordTree ("Chord");
        chordTree.setProperty ("root", chord.root, nullptr);
        chordTree.setProperty ("quality", chord.quality, nullptr);
        chordTree.setProperty ("seventh", chord.seventh, nullptr);
        chordTree.setProperty ("ninth", chord.ninth, nullptr);
        chordTree.setProperty ("pinned", i < (size_t) maxSeriesLength && pins[i], nullptr);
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
    if (! StateTextCheck::accepts (text, textSize))
        return;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) textSize));
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.hasType ("ChordsState"))
        return;

    // The state is taken. Like every other change of the series, it keeps what is
    // sounding for a revert, before the series is replaced.
    keepHeardSeries();

    seriesLength = readInt (state, "seriesLength", 4, 1, maxSeriesLength);
    useSevenths = readBool (state, "useSevenths", false);
    simplify = readBool (state, "simplify", true);
    sus = readBool (state, "sus", false);
    ninths = readBool (state, "ninths", false);
    bpm = readFloat (state, "bpm", 60.0, 30.0, 300.0);
    barsPerChord = readInt (state, "barsPerChord", 1, 1, 4);
    const int legacyOctave = readInt (state, "octave", 3, 2, 4);
    octaves = readInt (state, "octaves", 1 << (legacyOctave - 2), 1, 7);
    smoothVoicing = readBool (state, "smoothVoicing", false);
    openVoicing = readBool (state, "openVoicing", false);
    bassNote = readBool (state, "bassNote", false);
    metronome = readBool (state, "metronome", false);
    earMode = readBool (state, "earMode", false);
    clickVol = readFloat (state, "clickVol", 0.0, -12.0, 12.0);
    autoRoll = readBool (state, "autoRoll", true);
    autoRollLoops = readInt (state, "autoRollLoops", 2, 1, 8);
    synthVol = readFloat (state, "synthVol", 0.0, -24.0, 6.0);
    noteVelocity = readInt (state, "noteVelocity", 91, 1, 127);
    ruzel::applyOutputChoice (state.getProperty ("output", "piano").toString(), builtInSound, flavour, midiTarget, true);

    std::fill (std::begin (pins), std::end (pins), false);

    std::vector<chords::Chord> restored;
    const auto seriesTree = state.getChildWithName ("Series");
    for (int i = 0; i < seriesTree.getNumChildren(); ++i)
    {
        const auto chordTree = seriesTree.getChild (i);
        chords::Chord chord;
        chord.root = chordTree.getProperty ("root", "C").toString();
        chord.quality = readInt (chordTree, "quality", 0, 0, 5);
        chord.seventh = readInt (chordTree, "seventh", 0, 0, 3);
        chord.ninth = readBool (chordTree, "ninth", false);
        if (i < maxSeriesLength)
            pins[i] = readBool (chordTree, "pinned", false);
        restored.push_back (chord);
    }

    if (! restored.empty())
        series = std::move (restored);

    // Fits the series to the stored length as a length change does: surplus chords go
    // to the stash, missing ones come from it or are rolled. A state without chords
    // fits the series that was there.
    setSeriesLength (seriesLength);
}
