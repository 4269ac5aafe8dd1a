// The MONITOR keyboard: lights the keys of the notes sounding now.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"

ChordsEditor::MonitorStrip::MonitorStrip (ChordsProcessor& p) : processor (p) {}
ChordsEditor::MonitorStrip::~MonitorStrip() = default;

void ChordsEditor::MonitorStrip::paint (juce::Graphics&) {}
