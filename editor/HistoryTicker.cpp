// The HISTORY strip of past rolls: painting, scrolling and picking.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"

ChordsEditor::HistoryTicker::HistoryTicker (ChordsProcessor& p) : processor (p) {}
ChordsEditor::HistoryTicker::~HistoryTicker() = default;

void ChordsEditor::HistoryTicker::mouseMove (const juce::MouseEvent&) {}
void ChordsEditor::HistoryTicker::mouseExit (const juce::MouseEvent&) {}
void ChordsEditor::HistoryTicker::mouseDown (const juce::MouseEvent&) {}
void ChordsEditor::HistoryTicker::mouseDrag (const juce::MouseEvent&) {}
void ChordsEditor::HistoryTicker::mouseUp (const juce::MouseEvent&) {}
void ChordsEditor::HistoryTicker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void ChordsEditor::HistoryTicker::paint (juce::Graphics&) {}
