// The OUT box: the built-in sounds and the MIDI devices, and what picking one does.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../engine/OutputRouting.h"
#include "MidiOutputList.h"

namespace
{
// Item ids: a sound is its flavour number + 1, the device at position j of the list 100 + j.
constexpr int firstDeviceId = 100;

const char* groupHeading (int group)
{
    return group == 0 ? "SYNTH" : "INSTRUMENT";
}
} // namespace

void ChordsEditor::buildOutputBox()
{
    // Listed before the box is touched, so a listing that throws leaves it as it was.
    auto devices = ruzel::listMidiOutputs();

    outputBox.clear (juce::dontSendNotification);

    int group = -1;
    for (const auto& row : ruzel::flavourTable())
    {
        if (row.group != group)
        {
            group = row.group;
            outputBox.addSectionHeading (groupHeading (group));
        }
        outputBox.addItem (row.label, (int) row.flavour + 1);
    }

    midiOutputs = std::move (devices);

    if (! midiOutputs.isEmpty())
    {
        outputBox.addSectionHeading ("MIDI");

        // The box refuses empty texts; a nameless device keeps its position in the ids.
        for (int j = 0; j < midiOutputs.size(); ++j)
            if (midiOutputs.getReference (j).name.isNotEmpty())
                outputBox.addItem (midiOutputs.getReference (j).name, firstDeviceId + j);
    }

    selectCurrentOutput();

    outputBox.onChange = [this] { outputChosen(); };
}

void ChordsEditor::selectCurrentOutput()
{
    auto& p = processor;
    const auto current = ruzel::currentOutputChoice (p.builtInSound, p.flavour, p.midiTarget);
    const bool builtIn = p.builtInSound.load();

    // The choice is found by what it is, never by where its item was. With no match
    // (no output, or a device no longer listed) the box falls back to showing Warm Pad.
    outputBox.setSelectedId (1, juce::dontSendNotification);

    const int f = ruzel::flavourFromChoice (current);
    if (f >= 0 && builtIn)
        outputBox.setSelectedId (f + 1, juce::dontSendNotification);

    for (int j = 0; j < midiOutputs.size(); ++j)
        if (midiOutputs.getReference (j).identifier == current)
            outputBox.setSelectedId (firstDeviceId + j, juce::dontSendNotification);

    shownOutput = current;
}

void ChordsEditor::outputChosen()
{
    const int id = outputBox.getSelectedId();
    const auto& table = ruzel::flavourTable();

    juce::String choice;
    if (id >= 1 && id <= (int) table.size())
        choice = table[(size_t) (id - 1)].id;
    else if (id >= firstDeviceId && id - firstDeviceId < midiOutputs.size())
        choice = midiOutputs.getReference (id - firstDeviceId).identifier;

    auto& p = processor;
    ruzel::applyOutputChoice (choice, p.builtInSound, p.flavour, p.midiTarget, true);

    // The box goes on showing the pick, even a device that did not open.
    shownOutput = ruzel::currentOutputChoice (p.builtInSound, p.flavour, p.midiTarget);
}
