/*
 * Checks the about text and the about dialog. It checks the text's characters, blank and filled
 * lines and its fixed lines. It checks the body editor's bounds at full and tiny sizes, how the
 * logo is fitted and painted, the editor's read-only settings, and the launch options the dialog
 * is given. A file-scope gallery image of the whole box is registered too, and the gallery test
 * writes it to a PNG.
 */
#include <gtest/gtest.h>

#include "Gallery.h"
#include "UiTestSupport.h"
#include "ui/AboutBox.h"
#include "ui/AboutText.h"
#include "ui/Colours.h"
#include "ui/UpdateCheck.h"

TEST (AboutText, LinesCreditsAndContact)
{
    const auto& text = ui::aboutText;
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));

    // Only printable ASCII and newlines are allowed; a failure prints the offending character's
    // code.
    for (auto c : text)
        EXPECT_TRUE ((c >= 0x20 && c < 0x7f) || c == '\n') << (int) c;

    // Consecutive newlines give empty tokens, so lines keeps the blank lines. The text does not
    // end with a newline, so there is no trailing empty token: 19 filled plus 13 blank makes 32.
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    juce::StringArray filled;
    for (const auto& line : lines)
        if (line.isNotEmpty())
            filled.add (line);

    // This is an ASSERT rather than an EXPECT so that filled[15] to filled[18] below are in range.
    ASSERT_EQ (filled.size(), 19);
    EXPECT_EQ (lines.size(), 19 + 13);
    EXPECT_EQ (filled[0], juce::String ("Ruzel Tarvolin, version ") + JucePlugin_VersionString);
    EXPECT_EQ (filled[6], " CHORDS decides what the dice can roll.");
    EXPECT_EQ (filled[7], " LOOP decides how it sounds.");
    EXPECT_EQ (filled[14], "GET IN TOUCH");

    EXPECT_TRUE (filled[15].startsWith ("I'll be happy to hear your feedback, ideas and music!"));
    // The sentence, then the product page and the e-mail address (both build settings).
    const auto& contact = filled[15];
    // Index greater than 0 means the sentence comes before the page. The e-mail must start after
    // the page ends, and the line must end with the e-mail.
    const auto page = ui::productPage ("tarvolin");
    const auto email = ui::contactEmail();
    EXPECT_TRUE (email.containsChar ('@')) << email;
    EXPECT_GT (contact.indexOf (page), 0) << contact;
    EXPECT_GT (contact.indexOf (email), contact.indexOf (page) + page.length()) << contact;
    EXPECT_TRUE (contact.endsWith (email)) << contact;
    EXPECT_TRUE (filled[17].contains ("Built with JUCE."));
    EXPECT_TRUE (filled[17].contains ("FluidR3 GM SoundFont"));
    EXPECT_TRUE (filled[17].contains ("MIT licence"));
    EXPECT_TRUE (filled[17].endsWith ("Check for updates from the top-right menu."));
    EXPECT_FALSE (text.contains ("FreePats"));
    EXPECT_TRUE (filled[18].contains ("Ruzel"));
}

TEST (AboutBox, LayoutAtTheDialogSizeAndWhenTiny)
{
    ui::AboutComponent about ("text");

    about.setSize (720, 700);
    // The body has an 18 px side margin, 96 px at the top and 10 px at the bottom: 720 - 36 = 684
    // and 700 - 96 - 10 = 594.
    EXPECT_EQ (about.getBody().getBounds(), juce::Rectangle<int> (18, 96, 684, 594));

    about.setSize (30, 100);
    // At 30 by 100 both sizes would go negative (30 - 36 and 100 - 106), so the bounds keep the
    // origin and clamp to zero.
    EXPECT_EQ (about.getBody().getBounds(), juce::Rectangle<int> (18, 96, 0, 0));
}

TEST (AboutBox, LogoFitsItsBoxKeepingItsShape)
{
    // The logo fits a 124 by 48 box centred at x 298 and y 16. For 400 by 100, scaling to 124 wide
    // gives height 31, centred at 16 + (48 - 31) / 2 = 24.5. For 100 by 400, scaling to 48 high
    // gives width 12, centred at (720 - 12) / 2 = 354. 62 by 24 has the box's own ratio, so it
    // fills the box.
    const struct { juce::Rectangle<float> image, drawn; } cases[] = {
        { { 400, 100 }, { 298, 24.5f, 124, 31 } },  // wide: the width limits
        { { 100, 400 }, { 354, 16, 12, 48 } },      // tall: the height limits
        { { 62, 24 },   { 298, 16, 124, 48 } },     // small: scaled up
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::AboutComponent::logoArea (c.image, 720.0f), c.drawn) << c.image.toString();

    ui::AboutComponent about ("text");
    about.setSize (720, 700);
    ASSERT_TRUE (about.getLogo().isValid()) << "the embedded logo decodes";

    // The drawing calls are recorded, so the test can check which images and fills were drawn, not
    // only pixels.
    const uitest::Recording r (720, 700, [&] (juce::Graphics& g) { about.paint (g); });
    ASSERT_EQ (r.log->images.size(), 1u);
    // The expected area comes from the embedded logo's real size, and the drawn image covers its
    // smallest integer container.
    const auto expected = ui::AboutComponent::logoArea (about.getLogo().getBounds().toFloat(), 720.0f);
    EXPECT_EQ (r.log->images[0], expected.getSmallestIntegerContainer());
    EXPECT_EQ (r.log->fillsOfSize (640, 1).size(), 1u) << "the rule";
}

TEST (AboutBox, TheTextIsReadOnlyAndPlain)
{
    ui::AboutComponent about (ui::aboutText);
    auto& body = about.getBody();

    EXPECT_EQ (body.getText(), ui::aboutText);
    EXPECT_TRUE (body.isMultiLine());
    EXPECT_TRUE (body.isReadOnly());
    EXPECT_FALSE (body.isCaretVisible());
    EXPECT_TRUE (body.getName().isEmpty());
    EXPECT_TRUE (body.isVisible());
    EXPECT_EQ (body.getParentComponent(), &about);
    // The editor has a transparent background and outline, so only the text shows over the dialog.
    EXPECT_EQ (body.getFont().getHeight(), 17.5f);
    EXPECT_EQ (body.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (body.findColour (juce::TextEditor::outlineColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (body.findColour (juce::TextEditor::textColourId).getARGB(), 0xffe8e8f0u);
}

TEST (AboutBox, DialogOptions)
{
    juce::DialogWindow::LaunchOptions options;
    ui::fillAboutDialogOptions (options, "About Ruzel Tarvolin", "text");

    auto* content = dynamic_cast<ui::AboutComponent*> (options.content.get());
    ASSERT_NE (content, nullptr);
    // The options own the content component and delete it with the dialog.
    EXPECT_TRUE (options.content.willDeleteObject());
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 720, 700));
    EXPECT_EQ (options.dialogTitle, "About Ruzel Tarvolin");
    EXPECT_EQ (options.dialogBackgroundColour.getARGB(), 0xff12121au);
    EXPECT_TRUE (options.escapeKeyTriggersCloseButton);
    EXPECT_TRUE (options.useNativeTitleBar);
    EXPECT_FALSE (options.resizable);
    EXPECT_FALSE (options.useBottomRightCornerResizer);
    EXPECT_EQ (options.componentToCentreAround, nullptr);
}

namespace
{
// Constructed at static initialisation, this adds itself to the gallery entries. It paints the
// component and its child editor at the dialog size.
const gallery::Image aboutBox ("about-box", 720, 700, [] (juce::Graphics& g)
{
    ui::AboutComponent about (ui::aboutText);
    about.setSize (720, 700);
    about.paintEntireComponent (g, true);
});
} // namespace
