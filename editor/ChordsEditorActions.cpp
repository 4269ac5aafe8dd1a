// What the panel's controls and keys do. Each action writes the processor's settings
// (atomics where the audio thread reads them) or calls its series operations, then
// refreshes what shows the change; the timer brings the rest into line.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"

void ChordsEditor::roll()
{
    processor.rollSeries();
    historyTicker.scroll = 0.0f;  // the entry the roll just pushed comes into view
    rollGlow = 1.0f;
    refresh();
}

void ChordsEditor::autoClicked()
{
    processor.autoRoll.store (autoButton.getToggleState());

    if (! processor.autoRoll.load())
    {
        undoWaitingAutoRoll();
        refresh();
    }

    showAutoLoopsState();
}

void ChordsEditor::undoWaitingAutoRoll()
{
    // Only a waiting roll that automatic rolling made is undone.
    processor.autoRollRequest.store (false);
    if (processor.swapPending.load() && processor.lastRollWasAuto)
        processor.revertPendingSwap();
}

void ChordsEditor::transportClicked()
{
    processor.playing.store (transportButton.getToggleState());

    if (! processor.playing.load())
    {
        // Stopping undoes any roll still waiting for the chord change.
        processor.autoRollRequest.store (false);
        if (processor.swapPending.load())
            processor.revertPendingSwap();
    }
}

void ChordsEditor::lengthChosen (int index)
{
    processor.setSeriesLength (index + 1);
    refresh();
}

void ChordsEditor::toggleAuto()
{
    processor.autoRoll.store (! processor.autoRoll.load());

    if (! processor.autoRoll.load())
        undoWaitingAutoRoll();

    refresh();
}

void ChordsEditor::toggleEarMode()
{
    processor.earMode.store (! processor.earMode.load());

    for (int i = 0; i < 8; ++i)
    {
        revealed[i] = false;
        revealedNames[(size_t) i] = {};
    }

    refresh();
}

void ChordsEditor::jumpToCard (int index)
{
    processor.jumpRequest.store (index);
}

void ChordsEditor::revealCard (int index)
{
    if (! juce::isPositiveAndBelow (index, 8))
        return;

    revealed[index] = true;
    revealedNames[(size_t) index] = cards[index]->text;
    refresh();
}

void ChordsEditor::togglePin (int index)
{
    // The processor flips the pin, keeps the sounding chord when it was just pinned while
    // a roll waits, and counts the change; slots outside 0..7 change nothing.
    processor.togglePin (index);
    refresh();
}

void ChordsEditor::pickFromHistory (int index)
{
    // An index the history no longer has changes nothing in the processor.
    processor.pickFromHistory (index);

    historyTicker.scroll = 0.0f;
    historyTicker.hover = -1;
    refresh();
}

void ChordsEditor::showAutoLoopsState()
{
    const bool on = processor.autoRoll.load();
    autoLoopsSelector.setEnabled (on);
    autoLoopsSelector.setAlpha (on ? 1.0f : 0.35f);

    if (shownAuto != on)
    {
        shownAuto = on;
        plate.repaint (chordsArea.getIntersection (plate.getLocalBounds()));
    }
}

void ChordsEditor::repaintAround (const juce::Component& control, int margin)
{
    plate.repaint (control.getBounds().expanded (margin).getIntersection (plate.getLocalBounds()));
}

bool ChordsEditor::keyPressed (const juce::KeyPress& key)
{
    const bool noModifiers = ! key.getModifiers().isAnyModifierKeyDown();

    if (key.getKeyCode() == juce::KeyPress::returnKey && noModifiers)
    {
        roll();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::spaceKey && noModifiers)
    {
        // Posted like a real click: the key flashes, toggles and runs the transport action.
        transportButton.triggerClick();
        return true;
    }

    // The letters count whatever modifier keys are held.
    switch (key.getTextCharacter())
    {
        case 'A': case 'a': toggleAuto(); return true;
        case 'E': case 'e': toggleEarMode(); return true;
        case 'R': case 'r': roll(); return true;
        default: return false;
    }
}
