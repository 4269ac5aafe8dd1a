/*
 * Builds and shows an about dialog whose component paints a gradient background, a centred logo
 * and a divider line above a read-only scrolling text body. fillAboutDialogOptions wraps a fixed
 * 720x700 component in dialog launch options that own it, and showAbout launches them. paint and
 * resized share fixed pixel offsets: the logo box ends at y 64, the divider is at 74 and the body
 * starts at 96.
 */
#include "AboutBox.h"

#include "Colours.h"
#include "Fonts.h"
#include "Logo.h"

namespace ui
{
AboutComponent::AboutComponent (const juce::String& text)
    : logo (logoImage())
{
    // Word wrap is on, so long lines wrap to the body width instead of scrolling sideways.
    body.setMultiLine (true, true);
    body.setReadOnly (true);
    body.setCaretVisible (false);
    body.setScrollbarsShown (true);
    body.setColour (juce::TextEditor::backgroundColourId, hw::clear);
    body.setColour (juce::TextEditor::textColourId, colors::text);
    body.setColour (juce::TextEditor::outlineColourId, hw::clear);
    body.setFont (makeFont (17.5f));
    body.setText (text, false);
    addAndMakeVisible (body);
}

AboutComponent::~AboutComponent() = default;

juce::Rectangle<float> AboutComponent::logoArea (juce::Rectangle<float> imageBounds, float componentWidth)
{
    // The 124x48 box is centred horizontally, 16 px from the top; a width of 720 gives x 298. The
    // centred placement keeps the image's aspect ratio inside it.
    const juce::Rectangle<float> box (componentWidth / 2.0f - 62.0f, 16.0f, 124.0f, 48.0f);
    return juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (imageBounds, box);
}

void AboutComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (hw::aboutTop, 0.0f, colors::background, h));
    g.fillAll();

    // A logo that failed to decode just leaves its place empty.
    if (logo.isValid())
        g.drawImage (logo, logoArea (logo.getBounds().toFloat(), (float) w), juce::RectanglePlacement::stretchToFit);

    // The half-alpha gradient runs from x 40 to w - 40, the same span as the 1 px line filled
    // below.
    g.setGradientFill (juce::ColourGradient (colors::purple.withAlpha ((juce::uint8) 0x80), 40.0f, 0.0f,
                                             colors::cyan.withAlpha ((juce::uint8) 0x80), (float) (w - 40), 0.0f, false));
    g.fillRect (40, 74, w - 80, 1);
}

void AboutComponent::resized()
{
    // This leaves an 18 px margin on each side and 10 px at the bottom; jmax keeps the size from
    // going negative in a small component.
    body.setBounds (18, 96, juce::jmax (0, getWidth() - 36), juce::jmax (0, getHeight() - 106));
}

void fillAboutDialogOptions (juce::DialogWindow::LaunchOptions& options,
                             const juce::String& title, const juce::String& text)
{
    auto content = std::make_unique<AboutComponent> (text);
    content->setSize (720, 700);

    // The options take ownership, so the dialog deletes the component when it closes.
    options.content.setOwned (content.release());
    options.dialogTitle = title;
    options.dialogBackgroundColour = colors::panel;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;
}

void showAbout (const juce::String& title, const juce::String& text)
{
    juce::DialogWindow::LaunchOptions options;
    fillAboutDialogOptions (options, title, text);
    // Returns at once without waiting for the dialog to close.
    options.launchAsync();
}
} // namespace ui
