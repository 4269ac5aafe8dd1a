// Keeps the keyboard shortcuts live when the window itself holds the focus.
#include "ChordsEditor.h"

ChordsEditor::WindowFocusForwarder::WindowFocusForwarder (ChordsEditor& owner) : editor (owner)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    editor.addComponentListener (this);
}

ChordsEditor::WindowFocusForwarder::~WindowFocusForwarder()
{
    if (window != nullptr)
        window->removeKeyListener (this);

    editor.removeComponentListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

juce::Component& ChordsEditor::WindowFocusForwarder::keyTarget() const
{
    for (int i = editor.getNumChildComponents(); --i >= 0;)
        if (auto* child = editor.getChildComponent (i); child->isVisible() && child->getWantsKeyboardFocus())
            return *child;

    return editor;
}

void ChordsEditor::WindowFocusForwarder::globalFocusChanged (juce::Component* focused)
{
    // Only the editor's own window handing the focus to itself: a dialog, the walkthrough
    // or anything else that took it keeps it.
    if (focused == nullptr || focused == &editor || focused != editor.getTopLevelComponent()
        || ! editor.isShowing())
        return;

    keyTarget().grabKeyboardFocus();
}

void ChordsEditor::WindowFocusForwarder::componentParentHierarchyChanged (juce::Component&)
{
    auto* top = editor.getTopLevelComponent();
    if (top == window.getComponent())
        return;

    if (window != nullptr)
        window->removeKeyListener (this);

    // Only a window of its own: the editor as the top level already gets its keys.
    window = top != &editor ? top : nullptr;
    if (window != nullptr)
        window->addKeyListener (this);
}

bool ChordsEditor::WindowFocusForwarder::keyPressed (const juce::KeyPress& key, juce::Component* w)
{
    // A key that came up from a focused component was already offered to everything on its
    // way; only one that went to the window itself (or to nothing) is handed on.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if ((focused != nullptr && focused != w) || ! editor.isShowing())
        return false;

    auto& target = keyTarget();
    target.grabKeyboardFocus();

    for (auto* c = &target; c != nullptr && c != w; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;

    return false;
}
