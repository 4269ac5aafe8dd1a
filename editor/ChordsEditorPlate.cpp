// The painted panel behind the controls.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"

ChordsEditor::PlateView::PlateView (ChordsEditor& owner) : editor (owner) {}
ChordsEditor::PlateView::~PlateView() = default;

void ChordsEditor::PlateView::paint (juce::Graphics& g)
{
    editor.paintPlate (g);
}

void ChordsEditor::paintPlate (juce::Graphics&)
{
}
