#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// Opens a new about dialog with the logo and the text, scrollable and read-only. Returns at
// once; the dialog is modal, closes with its close button or Escape, cannot be resized and
// is deleted when closed. Message thread.
void showAbout (const juce::String& title, const juce::String& text);

// Fills in the dialog showAbout launches, without launching it; the options then own a new
// AboutComponent.
void fillAboutDialogOptions (juce::DialogWindow::LaunchOptions& options,
                             const juce::String& title, const juce::String& text);

// The about dialog's content, 720 x 700: the logo over a gradient rule, then the text.
class AboutComponent : public juce::Component
{
public:
    explicit AboutComponent (const juce::String& text);
    ~AboutComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Where an image of the given size is drawn as the logo in a component this wide: fitted
    // into the 124 x 48 box centred 16 px from the top, keeping its proportions.
    static juce::Rectangle<float> logoArea (juce::Rectangle<float> imageBounds, float componentWidth);

    const juce::Image& getLogo() const noexcept { return logo; }
    juce::TextEditor& getBody() noexcept { return body; }

private:
    juce::Image logo;
    juce::TextEditor body;
};
} // namespace ui
