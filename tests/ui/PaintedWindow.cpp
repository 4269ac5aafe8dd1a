/*
 * Keeps an offscreen picture of a component that is updated only in the areas that repaints asked
 * for, so a test can compare it with a full fresh paint and find what a repaint missed. The nested
 * Peer stands in for a native window: each repaint request it gets is clipped to the window and
 * added to the window's asked list. paintRepaints renders that list into picture through the
 * peer's handlePaint, then empties it. The constructor puts the window on the desktop, which makes
 * the Peer through createNewPeer, and paints the whole area once so the picture starts complete.
 */
#include "PaintedWindow.h"

namespace uitest
{
// A peer with no native window: it records the repaint requests and paints nothing itself.
class PaintedWindow::Peer final : public juce::ComponentPeer
{
public:
    Peer (PaintedWindow& w, int flags) : juce::ComponentPeer (w, flags), window (w) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // The bounds' top-left is the window's global position: with bounds at (100, 50), local (5, 5)
    // maps to (105, 55), and globalToLocal maps it back.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    // Requests are clipped to the window's own zero-origin rectangle, so a request partly outside
    // adds only the overlap.
    void repaint (const juce::Rectangle<int>& area) override { window.asked.add (area.getIntersection (bounds.withZeroOrigin())); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    PaintedWindow& window;
    juce::Rectangle<int> bounds;
};

PaintedWindow::PaintedWindow (juce::Component& c) : content (c)
{
    setSize (content.getWidth(), content.getHeight());
    addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);
    picture = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
    // This is what calls createNewPeer and so creates the Peer that collects repaint requests.
    addToDesktop (0);
    setVisible (true);
    asked.add (getLocalBounds());
    paintRepaints();
}

PaintedWindow::~PaintedWindow()
{
    // Removing from the desktop deletes the peer, which refers to this window; content is only
    // detached, since the window does not own it.
    removeFromDesktop();
    removeChildComponent (&content);
}

juce::ComponentPeer* PaintedWindow::createNewPeer (int styleFlags, void*)
{
    return new Peer (*this, styleFlags);
}

void PaintedWindow::paintRepaints()
{
    if (asked.isEmpty())
        return;

    // As a window paints: the whole picture as the target, clipped to the dirty region.
    juce::LowLevelGraphicsSoftwareRenderer context (picture, {}, asked);
    // Cleared only after the context is built from it; repaints requested during handlePaint land
    // in the emptied list and wait for the next call.
    asked.clear();
    // Without a peer nothing is painted, though the list is still emptied.
    if (auto* peer = getPeer())
        peer->handlePaint (context);
}

juce::Image PaintedWindow::freshPaint()
{
    juce::Image fresh (juce::Image::RGB, getWidth(), getHeight(), true);
    juce::Graphics g (fresh);
    paintEntireComponent (g, true);
    return fresh;
}
} // namespace uitest
