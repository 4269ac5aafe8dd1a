// Keeps the keyboard shortcuts live when the window itself holds the focus.
#include "ChordsEditor.h"

ChordsEditor::WindowFocusForwarder::WindowFocusForwarder (ChordsEditor& owner) : editor (owner)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ChordsEditor::WindowFocusForwarder::~WindowFocusForwarder()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void ChordsEditor::WindowFocusForwarder::globalFocusChanged (juce::Component* focused)
{
    // Only the editor's own window handing the focus to itself: a dialog, the walkthrough
    // or anything else that took it keeps it.
    if (focused == nullptr || focused == &editor || focused != editor.getTopLevelComponent()
        || ! editor.isShowing())
        return;

    // The walkthrough's overlay, when open, lies over the panel and takes the keys first.
    for (int i = editor.getNumChildComponents(); --i >= 0;)
        if (auto* child = editor.getChildComponent (i); child->isVisible() && child->getWantsKeyboardFocus())
        {
            child->grabKeyboardFocus();
            return;
        }

    editor.grabKeyboardFocus();
}
