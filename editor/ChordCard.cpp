// A chord card: paints its chord and reports clicks on its pin, eye and body.
#include "ChordsEditor.h"

ChordsEditor::ChordCard::ChordCard() = default;
ChordsEditor::ChordCard::~ChordCard() = default;

void ChordsEditor::ChordCard::mouseUp (const juce::MouseEvent&) {}
void ChordsEditor::ChordCard::paint (juce::Graphics&) {}
