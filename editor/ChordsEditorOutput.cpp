// The OUT box: the built-in sounds and the MIDI devices, and what picking one does.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"

void ChordsEditor::buildOutputBox() {}
void ChordsEditor::outputChosen() {}
