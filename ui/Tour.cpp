/*
 * Shows a guided tour over a host component: a shade with a clear, haloed hole round the current
 * step's target, and a card beside it with the step's text, its place in the tour and Back, Next
 * and Skip buttons. A step counts only while it has no target or its target has some part inside
 * the overlay; navigation, the header count and the button labels all pass over the others.
 * resized() places the card from the measured text and the target, then the card lays out its
 * buttons. Finishing marks the tour seen under its key and deletes the overlay later; deleting the
 * host deletes it at once.
 */
#include "Tour.h"

#include "BrushedMetal.h"
#include "Colours.h"
#include "Fonts.h"
#include "HardwarePrimitives.h"
#include "Preferences.h"

namespace ui
{
namespace
{
// Shared by the card's paint and the measuring in resized(), so the height the card is given fits
// the text it draws.
constexpr float bodyFontHeight = 18.0f;

bool noModifiers (const juce::KeyPress& key)
{
    // Keys pressed with any modifier are left to other components.
    return ! key.getModifiers().isAnyModifierKeyDown();
}

// The part of `r` inside a W x H area, when it has a width and a height.
std::optional<juce::Rectangle<int>> visiblePart (juce::Rectangle<int> r, int w, int h)
{
    // Example: r = (-10, 5, 30, 20) in a 100 x 100 area gives (0, 5, 20, 20); a rectangle wholly
    // outside gives a zero size and so nothing.
    const auto inside = r.getIntersection ({ 0, 0, w, h });

    if (inside.getWidth() > 0 && inside.getHeight() > 0)
        return inside;

    return std::nullopt;
}
} // namespace

//==============================================================================
TourOverlay::Card::Card (TourOverlay& ownerToUse) : owner (ownerToUse)
{
    setName ("tourCard");
    // Clicks on the card's face fall through to the overlay, which goes on.
    setInterceptsMouseClicks (false, true);
}

TourOverlay::Card::~Card() = default;

void TourOverlay::Card::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // ih is the height inside the 12-px top and bottom margins, hh the header's share of it, at
    // most 14. Example: h = 92 gives ih = 68 and hh = 14.
    const auto ih = juce::jmax (h - 24, 0);
    const auto hh = juce::jmin (ih, 14);

    hw::brushedMetal (g, { 0.0f, 0.0f, (float) w, (float) h }, 10.0f, true);

    g.setColour (colors::border);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 10.0f, 1.0f);

    const auto header = owner.headerText();
    g.setFont (makeFont (11.0f).boldened());
    hw::shadowedText (g, header, juce::Rectangle<int> (16, 12, juce::jmax (w - 32, 0), hh).toFloat(),
                      juce::Justification::centredLeft, hw::labelText);

    g.setColour (colors::text);
    g.setFont (makeFont (bodyFontHeight));
    // The body starts below the header and leaves up to 30 px at the bottom for the button row;
    // with h = 92 that is 68 - 14 - 30 = 24 px from y = 26.
    g.drawFittedText (owner.currentText(), 16, 12 + hh, juce::jmax (w - 32, 0),
                      ih - hh - juce::jmin (ih - hh, 30), juce::Justification::topLeft, 4, 0.0f);
}

void TourOverlay::Card::resized()
{
    const auto iw = juce::jmax (getWidth() - 24, 0);
    const auto ih = juce::jmax (getHeight() - 24, 0);
    const auto rh = juce::jmin (ih, 30);
    // Example: a card 300 high gives ih = 276, rh = 30 and rowTop = 258, so the row ends 12 px
    // above the bottom edge.
    const auto rowTop = ih - rh + 12;

    // The button row sits on the bottom margin: Skip at the left, Next at the right, Back
    // just left of Next.
    auto e = 12;
    auto f = iw;

    if (owner.skipButton.isVisible())
    {
        // Skip takes at most half the inner width and at most 140 px; e and f then mark what is
        // left to its right.
        const auto skipWidth = juce::jmin (iw / 2, 140);
        owner.skipButton.setBounds (12, rowTop, skipWidth, rh);
        e += skipWidth;
        f -= skipWidth;
    }

    // 96 px for "Next", 152 for "Finish lesson", never more than is left. Example: cardW = 520
    // gives iw = 496, Skip 140, so e = 152, f = 356 and Next spans 412 to 508.
    const auto nextWidth = juce::jmin (owner.nextButton.getButtonText().length() <= 6 ? 96 : 152, f);
    owner.nextButton.setBounds (e + f - nextWidth, rowTop, nextWidth, rh);
    f -= nextWidth;

    const auto gap = juce::jmin (f, 8);
    // Every width stays at zero or above: f - gap is never negative. With the numbers above, Back
    // spans 326 to 404, 8 px left of Next.
    const auto backWidth = juce::jmin (f - gap, 78);
    owner.backButton.setBounds (e + f - gap - backWidth, rowTop, backWidth, rh);
}

//==============================================================================
TourOverlay::TourOverlay (juce::Component& hostToCover, std::vector<TourStep> stepsToShow,
                          const juce::String& key)
    : steps (std::move (stepsToShow)), tourKey (key), host (&hostToCover), card (*this)
{
    setName ("tourOverlay");
    addAndMakeVisible (card);

    nextButton.setButtonText ("Next");
    nextButton.setColour (juce::TextButton::buttonOnColourId, colors::cyan);
    nextButton.setColour (juce::TextButton::textColourOffId, colors::background);
    nextButton.setColour (juce::TextButton::textColourOnId, colors::background);
    hw::setLitAmount (nextButton, 1.0f);
    nextButton.onClick = [this] { advance(); };

    backButton.setButtonText ("Back");
    backButton.setColour (juce::TextButton::textColourOffId, colors::text);
    backButton.onClick = [this] { back(); };

    skipButton.setButtonText ("Skip this lesson");
    skipButton.setColour (juce::TextButton::textColourOffId, colors::secondary);
    skipButton.onClick = [this] { finish(); };

    for (auto* b : { &nextButton, &backButton, &skipButton })
    {
        // The keys belong to the overlay; a clicked button must not take them away.
        b->setMouseClickGrabsKeyboardFocus (false);
        b->setWantsKeyboardFocus (false);
        card.addAndMakeVisible (b);
    }

    setWantsKeyboardFocus (true);

    // The overlay covers the host from the top-left corner; the listener is what lets
    // componentBeingDeleted learn the host is going.
    hostToCover.addAndMakeVisible (this);
    setBounds (0, 0, hostToCover.getWidth(), hostToCover.getHeight());
    setAlwaysOnTop (true);
    hostToCover.addComponentListener (this);

    // Must come after setBounds: isLive measures targets against the overlay's size, and at zero
    // size every targeted step would be passed over. With no counting step, current is
    // steps.size(), the card is empty and Next finishes.
    current = nextLiveStep (0);
    resized();
    // So Return, Space and Escape reach keyPressed without a click first.
    grabKeyboardFocus();
}

TourOverlay::~TourOverlay()
{
    // host is a safe pointer, null once the host is gone, when there is no listener left to
    // remove.
    if (host != nullptr)
        host->removeComponentListener (this);
}

void TourOverlay::componentBeingDeleted (juce::Component& component)
{
    // The host is going: go with it, before anything could ask a step for its target.
    if (&component == host.getComponent())
        delete this;
}

juce::Component& TourOverlay::getCard() noexcept
{
    return card;
}

bool TourOverlay::isValidStep (int index) const noexcept
{
    return index >= 0 && index < (int) steps.size();
}

// index must be valid. The target is asked again on each call, so which steps count follows the
// host's layout as it is now.
bool TourOverlay::isLive (int index) const
{
    const auto& target = steps[(size_t) index].target;
    return target == nullptr || visiblePart (target(), getWidth(), getHeight()).has_value();
}

int TourOverlay::nextLiveStep (int start) const
{
    // A negative start is clamped to 0; steps.size() comes back when no step from there on counts.
    for (auto i = juce::jmax (start, 0); i < (int) steps.size(); ++i)
        if (isLive (i))
            return i;

    return (int) steps.size();
}

std::optional<int> TourOverlay::previousLiveStep() const
{
    // Searches from just below current; the clamp covers current == steps.size() after the last
    // step.
    for (auto i = juce::jmin (current, (int) steps.size()) - 1; i >= 0; --i)
        if (isLive (i))
            return i;

    return std::nullopt;
}

std::optional<juce::Rectangle<int>> TourOverlay::highlightedArea() const
{
    if (! isValidStep (current) || steps[(size_t) current].target == nullptr)
        return std::nullopt;

    return visiblePart (steps[(size_t) current].target(), getWidth(), getHeight());
}

juce::String TourOverlay::currentText() const
{
    return isValidStep (current) ? steps[(size_t) current].text : juce::String();
}

juce::String TourOverlay::headerText() const
{
    int live = 0, before = 0;

    // Example: five steps, step 1 not counting, current 3: live = 4, before = 2 (steps 0 and 2),
    // giving "3 OF 4".
    for (int i = 0; i < (int) steps.size(); ++i)
    {
        if (isLive (i))
        {
            ++live;
            if (i < current)
                ++before;
        }
    }

    return (juce::String (before + 1) + " of " + juce::String (live)).toUpperCase();
}

void TourOverlay::advance()
{
    current = nextLiveStep (current + 1);

    // Past the last counting step the tour ends, as Skip would.
    if (current >= (int) steps.size())
    {
        finish();
        return;
    }

    resized();
    repaint();
}

void TourOverlay::back()
{
    if (const auto previous = previousLiveStep())
    {
        current = *previous;
        resized();
        repaint();
    }
}

void TourOverlay::finish()
{
    // An empty key records nothing, so the tour may be shown again.
    if (tourKey.isNotEmpty())
    {
        auto& prefs = userPrefs();
        prefs.setValue ("tourSeen_" + tourKey, true);
        // Now, not after the file's usual delay: the app may be closed right after.
        prefs.saveIfNeeded();
    }

    // Deleted from the message loop, not here: finish may be running inside one of the
    // overlay's own button callbacks.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<TourOverlay> (this)]
    {
        // Null when the overlay is already gone, for instance through the host's deletion or a
        // second finish() queued before the first ran, so nothing is deleted twice.
        delete self.getComponent();
    });
}

void TourOverlay::mouseUp (const juce::MouseEvent&)
{
    // A click anywhere on the overlay, or on the card's face, moves to the next step.
    advance();
}

bool TourOverlay::keyPressed (const juce::KeyPress& key)
{
    if (! noModifiers (key))
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        advance();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        finish();
        return true;
    }

    return false;
}

void TourOverlay::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    // The card is 32 px narrower than the overlay, but between 180 and 520 px wide. Example: W =
    // 400 gives 368; W = 1000 gives 520.
    auto cardW = juce::jmin (juce::jmax (W, 212) - 32, 520);

    juce::AttributedString text;
    text.append (currentText(), makeFont (bodyFontHeight));
    text.setWordWrap (juce::AttributedString::byWord);
    juce::TextLayout layout;
    // Measured at the width paint draws in (16-px insets each side) and with no practical height
    // limit, so the whole text is counted.
    layout.createLayout (text, (float) (cardW - 32), 10000000.0f);
    const auto t = (int) layout.getHeight();

    // Sized so the body box (height less 24 of margins, 14 of header and 30 of buttons) is about
    // the text: t = 100 gives 166 and a 98-px box; short text gets 92, long text stops at 300.
    auto cardH = t < 26 ? 92 : (t >= 234 ? 300 : t + 66);
    int x, y;

    if (const auto area = highlightedArea())
    {
        const auto L = area->getX(), T = area->getY(), R = area->getRight(), B = area->getBottom();

        // Centred on the target horizontally.
        x = L + (R - L) / 2 - cardW / 2;

        // Below the target when the card fits there with 14 px of gap and a 16-px edge margin,
        // else above; when neither fits, on the side with more room.
        if (H - B - 30 >= cardH)
            y = B + 14;
        else if (T - 30 >= cardH)
            y = T - cardH - 14;
        else
            y = (H - B < T) ? T - cardH - 14 : B + 14;

        // Keeps the card 16 px from every edge where it can; a card wider than W - 32 is put at x
        // = 16 and shrunk just below.
        x = x < 16 ? 16 : juce::jmin (x, juce::jmax (W - 32 - cardW, 0) + 16);
        y = y < 16 ? 16 : juce::jmin (y, juce::jmax (H - 32 - cardH, 0) + 16);

        cardW = juce::jmin (cardW, juce::jmax (W - 32, 0));
        cardH = juce::jmin (cardH, juce::jmax (H - 32, 0));
    }
    else
    {
        x = W / 2 - cardW / 2;
        y = H / 2 - cardH / 2;
    }

    card.setBounds (x, y, cardW, cardH);

    // Back is disabled, not hidden, on the first counting step.
    backButton.setEnabled (previousLiveStep().has_value());

    // On the last counting step Next reads "Finish lesson" and Skip is hidden, since both would
    // end the tour.
    const bool more = nextLiveStep (current + 1) < (int) steps.size();
    const juce::String nextText (more ? "Next" : "Finish lesson");

    if (nextButton.getButtonText() != nextText)
        nextButton.setButtonText (nextText);  // repaints

    skipButton.setVisible (more);

    // The Next text may have changed its width.
    card.resized();
}

void TourOverlay::paint (juce::Graphics& g)
{
    const auto area = highlightedArea();

    juce::Path shade;
    shade.addRectangle (getLocalBounds().toFloat());

    juce::Rectangle<float> hole;

    if (area.has_value())
    {
        // The hole is 8 px wider than the target on each side; the halo rings are drawn from its
        // edge outward.
        hole = area->toFloat().expanded (8.0f);
        shade.addRoundedRectangle (hole, 10.0f);
    }

    // Even-odd, so the rounded rectangle cuts a clear hole in the shade.
    shade.setUsingNonZeroWinding (false);
    g.setColour (hw::tourShade);
    g.fillPath (shade);

    if (! area.has_value())
        return;

    // A soft cyan halo: three widening rings fading out, then the hole's own edge.
    const struct { float grow; juce::uint8 alpha; float thickness; } rings[] = {
        { 4.8f, 0x7f, 4.2f }, { 3.2f, 0x55, 2.8f }, { 1.6f, 0x2a, 1.4f }, { 0.0f, 0xd9, 1.6f },
    };

    for (const auto& ring : rings)
    {
        g.setColour (colors::cyan.withAlpha (ring.alpha));
        g.drawRoundedRectangle (hole.expanded (ring.grow), 10.0f, ring.thickness);
    }
}

void TourOverlay::parentSizeChanged()
{
    // Follows the host's size; setBounds then calls resized(), which places the card again.
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

//==============================================================================
void showTour (juce::Component& host, std::vector<TourStep> steps, const juce::String& tourKey)
{
    // Owned by nobody: it deletes itself when the tour ends or the host goes.
    new TourOverlay (host, std::move (steps), tourKey);
}
} // namespace ui
