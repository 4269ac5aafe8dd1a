// The HISTORY strip of past rolls: painting, scrolling and picking.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../ui/BrushedMetal.h"
#include "../ui/Colours.h"
#include "../ui/Fonts.h"
#include "../ui/HardwarePrimitives.h"

#include <vector>

namespace
{
constexpr float chordGap = 10.0f;  // between the names of one roll
constexpr float entryGap = 24.0f;  // between rolls, a separator in its middle
constexpr float arrowWidth = 18.0f;
// Negative, so a wheel turned up (positive deltaY) lowers the scroll and moves toward newer rolls;
// a deltaY of 0.1 moves the strip 22 px.
constexpr float wheelStep = -220.0f;

// Fades older rolls; the newest is always at full strength.
float entryAlpha (int k, int hover)
{
    // A hovered roll is drawn at full strength whatever its age.
    if (k == hover)
        return 1.0f;

    // Every roll after the newest also takes a 0.85 factor; for example k = 3 gives 0.85 × 0.55 ≈
    // 0.47, and from k = 5 on the 0.3 floor holds, giving 0.255.
    const float f = k == 0 ? 1.0f : 0.85f;
    return f * juce::jmax (1.0f - 0.15f * (float) k, 0.3f);
}

// The widths of every roll's chord names, of every roll, and of the whole strip.
struct RollWidths
{
    std::vector<std::vector<float>> names;
    std::vector<float> entries;
    // Starts one gap below zero so that n rolls add only n − 1 gaps between them.
    float total = -entryGap;
};

template <typename History>
RollWidths measureRolls (const History& history, const juce::Font& font)
{
    RollWidths result;
    result.names.reserve (history.size());
    result.entries.reserve (history.size());

    for (const auto& entry : history)
    {
        auto& widths = result.names.emplace_back();
        widths.reserve (entry.size());

        // Starts one gap below zero so that gaps fall only between names: widths 40 and 30 give
        // −10 + 50 + 40 = 80, which is 40 + 10 + 30.
        float width = -chordGap;
        for (const auto& chord : entry)
        {
            widths.push_back (ui::stringBounds (font, chord.text()).getWidth());
            width += widths.back() + chordGap;
        }

        result.entries.push_back (width);
        result.total += width + entryGap;
    }

    return result;
}

// One roll's chord names from `left`, in the context's font.
template <typename Entry>
void paintRollNames (juce::Graphics& g, const Entry& entry, const std::vector<float>& nameWidths, float left,
                     int height, juce::Colour colour)
{
    float x = left;

    for (size_t c = 0; c < entry.size(); ++c)
    {
        const float wn = nameWidths[c];
        const int X = juce::roundToInt (x);
        const int Wn = juce::roundToInt (wn + 2.0f);
        const auto name = entry[c].text();

        ui::hw::shadowedText (g, name, juce::Rectangle<int> (X, 0, Wn, height).toFloat(),
                              juce::Justification::centredLeft, colour);

        x += wn + chordGap;
    }
}

juce::Rectangle<float> paintArrowKey (juce::Graphics& g, float x, float height, bool older)
{
    // A 28 px key, centred vertically on the strip.
    const juce::Rectangle<float> box (x, height / 2.0f - 14.0f, arrowWidth, 28.0f);
    ui::hw::button (g, box, 0.0f, ui::hw::led, false, false);

    const float cx = box.getCentreX(), cy = box.getCentreY();
    juce::Path mark;
    // The older key's triangle has its point on the left, the newer key's on the right, matching
    // the side each key sits on.
    if (older)
        mark.addTriangle (cx - 3.5f, cy, cx + 3.0f, cy - 5.0f, cx + 3.0f, cy + 5.0f);
    else
        mark.addTriangle (cx + 3.5f, cy, cx - 3.0f, cy - 5.0f, cx - 3.0f, cy + 5.0f);

    g.setColour (ui::hw::keyCaption);
    g.fillPath (mark);
    return box;
}
} // namespace

ChordsEditor::HistoryTicker::HistoryTicker (ChordsProcessor& p) : processor (p) {}
ChordsEditor::HistoryTicker::~HistoryTicker() = default;

void ChordsEditor::HistoryTicker::mouseMove (const juce::MouseEvent& e)
{
    int candidate = -1;
    bool pointing = false;

    // The arrow keys are tested first because they are painted over the rolls at the strip's ends.
    if (olderArrowBox.contains (e.position) || newerArrowBox.contains (e.position))
    {
        pointing = true;
    }
    else
    {
        // The hit boxes come from the last paint. Each reaches 8 px past its roll on both sides,
        // so inside the 24 px gap between rolls there are still 8 px that pick nothing.
        for (const auto& hit : hitBoxes)
        {
            if (hit.box.contains (e.position))
            {
                if (hit.index >= 0)
                {
                    candidate = hit.index;
                    pointing = true;
                }
                break;
            }
        }
    }

    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (candidate != hover)
    {
        hover = candidate;
        repaint();
    }
}

void ChordsEditor::HistoryTicker::mouseExit (const juce::MouseEvent&)
{
    if (hover != -1)
    {
        hover = -1;
        repaint();
    }
}

void ChordsEditor::HistoryTicker::mouseDown (const juce::MouseEvent& e)
{
    // The drag is measured from where the press began, not from one drag event to the next.
    dragStartScroll = scroll;
    dragStartX = e.getPosition().x;
}

void ChordsEditor::HistoryTicker::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging right brings older rolls in from the left.
    scroll = juce::jlimit (0.0f, maxScroll, dragStartScroll + (e.position.x - (float) dragStartX));
    repaint();
}

void ChordsEditor::HistoryTicker::mouseUp (const juce::MouseEvent& e)
{
    // Releasing after a drag only ends the drag; it neither picks a roll nor steps the strip.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    // One arrow click moves 80% of the strip's width, so 400 px on a 500 px strip, and part of the
    // last view stays in sight.
    const float step = 0.8f * (float) getWidth();

    if (olderArrowBox.contains (e.position) || newerArrowBox.contains (e.position))
    {
        scroll += olderArrowBox.contains (e.position) ? step : -step;
        scroll = juce::jlimit (0.0f, maxScroll, scroll);
        repaint();
        return;
    }

    for (const auto& hit : hitBoxes)
    {
        if (hit.box.contains (e.position))
        {
            if (hit.index >= 0 && onPick)
                onPick (hit.index);
            return;
        }
    }
}

void ChordsEditor::HistoryTicker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scroll = juce::jlimit (0.0f, maxScroll, scroll + (wheel.deltaX + wheel.deltaY) * wheelStep);
    repaint();
}

void ChordsEditor::HistoryTicker::paint (juce::Graphics& g)
{
    const auto& history = processor.history;
    const float W = (float) getWidth(), H = (float) getHeight();

    // An empty history resets the scroll too, so the strip starts at the newest roll once rolls
    // arrive.
    if (history.empty())
    {
        // Nothing is left to hover, pick or scroll to: forget the last paint's boxes so
        // the mouse cannot act on rolls that are gone.
        hitBoxes.clear();
        olderArrowBox = {};
        newerArrowBox = {};
        maxScroll = 0.0f;
        scroll = 0.0f;
        hover = -1;

        g.setColour (ui::hw::historyEmpty);
        g.setFont (ui::makeFont (13.0f, juce::Font::italic));
        g.drawText ("your past rolls will appear here", getLocalBounds(), juce::Justification::centredLeft, true);
        return;
    }

    // The embedded face is Medium: the panel's bold.
    const auto font = ui::makeFont (16.0f);

    // Measure every roll first: the scroll range needs the total width.
    const auto widths = measureRolls (history, font);
    const auto& nameWidths = widths.names;
    const auto& entryWidths = widths.entries;

    // The scroll counts how far the rolls are shifted right from the newest one. A total of 900 px
    // in a 500 px strip gives a maximum of 400 px, and content narrower than the strip gives 0.
    maxScroll = juce::jmax (widths.total - W, 0.0f);
    scroll = juce::jlimit (0.0f, maxScroll, scroll);
    hitBoxes.clear();

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (getLocalBounds());
        g.setFont (font);

        // Rolls are laid out newest first, from right to left. At a scroll of 0 the newest roll
        // ends at the strip's right edge.
        float right = scroll + W;  // the right edge of the newest roll
        for (size_t i = 0; i < history.size(); ++i)
        {
            const int k = (int) i;
            const float width = entryWidths[i];
            const float left = right - width;

            // Rolls whose left edge still lies past the right edge are skipped, but `right` keeps
            // moving left for them.
            if (left <= W)
            {
                if (right < 0.0f)
                    break;  // this and every older roll lie off the left edge

                // These are the same padded boxes that mouseMove and mouseUp test, and that the
                // hover highlight fills.
                const juce::Rectangle<float> box (left - 8.0f, 0.0f, width + 16.0f, H);
                hitBoxes.push_back ({ box, k });

                if (k == hover)
                {
                    g.setColour (ui::hw::historyHover);
                    g.fillRoundedRectangle (box, 6.0f);
                }

                // The separator sits in the middle of the 24 px gap to the newer roll on the
                // right. It is a dark line with a light line beside it.
                if (k > 0)
                {
                    g.setColour (ui::hw::historySeparator);
                    g.fillRect (juce::Rectangle<float> (right + 12.0f, 3.0f, 1.0f, H - 6.0f));
                    g.setColour (ui::hw::historyHover);
                    g.fillRect (juce::Rectangle<float> (right + 13.0f, 3.0f, 1.0f, H - 6.0f));
                }

                paintRollNames (g, history[i], nameWidths[i], left, getHeight(),
                                ui::hw::historyName.withAlpha (entryAlpha (k, hover)));
            }

            // The next older roll ends one entry gap to the left.
            right = left - entryGap;
        }
    }

    // The arrow boxes are cleared on every paint, so a key that is no longer drawn cannot be
    // clicked.
    olderArrowBox = {};
    newerArrowBox = {};

    // The older key shows only while older rolls lie beyond the left edge, and the newer key only
    // while the strip has been scrolled away from the newest roll.
    if (scroll < maxScroll)
        olderArrowBox = paintArrowKey (g, 0.0f, H, true);

    if (scroll > 0.0f)
        newerArrowBox = paintArrowKey (g, W - arrowWidth, H, false);
}
