// The "..." menu and the walkthrough over the panel.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"

void ChordsEditor::showMenu() {}
void ChordsEditor::showWalkthrough (bool) {}
std::vector<ui::TourStep> ChordsEditor::walkthroughSteps() { return {}; }
juce::StringArray ChordsEditor::walkthroughParagraphs (const juce::String&) { return {}; }
