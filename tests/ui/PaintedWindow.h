#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
// A window with no native window behind it. It keeps the picture a screen would show and
// updates it only where the components asked to be repainted, as a real window does:
// compared with a fresh paint of the whole window, it finds what a repaint forgot. Its
// peer takes keys as a window's would (handleKeyPress); it never holds the focus.
class PaintedWindow : public juce::Component
{
public:
    // Shows `content` at the window's origin, at the content's size, and paints it whole.
    explicit PaintedWindow (juce::Component& content);
    ~PaintedWindow() override;

    // Paints what was asked to be repainted since the last call into the kept picture.
    void paintRepaints();

    // The kept picture, and a fresh paint of the whole window.
    const juce::Image& shown() const noexcept { return picture; }
    juce::Image freshPaint();

private:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override;

    class Peer;
    juce::Component& content;
    juce::Image picture;
    juce::RectangleList<int> asked;
};
} // namespace uitest
