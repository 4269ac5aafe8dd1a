// Where everything sits on the panel. All arithmetic is integer; a negative width or
// height that comes out of it is taken as 0 by setBounds. The panel painting and the
// walkthrough read the section rectangles stored here.
#include "ChordsEditor.h"

#include "../engine/ChordsProcessor.h"
#include "../ui/Fonts.h"

using juce::jmax;
using juce::jmin;

void ChordsEditor::resized()
{
    const int W = getWidth(), H = getHeight();
    const int IW = jmax (W - 36, 0);

    plate.setBounds (0, 0, W, H);

    // Top bar, placed from the right edge leftwards.
    const int T = jmin (H, 54);
    int R = H - T;

    menuButton.setBounds (W - 54, 13, 36, 28);
    panicButton.setBounds (menuButton.getX() - 72, 13, 62, 28);
    tempoSlider.setBounds (panicButton.getX() - 112, 11, 102, 32);
    clickVolumeKnob.setBounds (tempoSlider.getX() - 36, 12, 30, 30);
    clickButton.setBounds (clickVolumeKnob.getX() - 64, 13, 58, 28);
    freezeButton.setBounds (clickButton.getX() - 80, 13, 70, 28);
    transportButton.setBounds (freezeButton.getX() - 86, 13, 76, 28);

    // HISTORY along the bottom.
    const int B = jmin (R, 92);
    R -= B;
    int Y = T + R;
    historyArea = { 18, Y, IW, jmax (B, 10) - 10 };
    historyTicker.setBounds (30, Y + 28, jmax (W - 36, 24) - 24, jmax (B, 46) - 46);

    // MONITOR above it, only on a tall enough window.
    const bool showMonitor = R > 443;
    monitorArea = {};
    if (showMonitor)
    {
        R -= 128;
        Y = T + R;
        monitorArea = { 18, Y, IW, 118 };
        monitor.setBounds (30, Y + 26, jmax (W - 36, 24) - 24, 82);
    }
    monitor.setVisible (showMonitor);

    // The CHORDS and LOOP band; the cards take what is left above it.
    const int L = jmin (R, 200);
    const int Hc = R - L;
    Y = T + Hc;
    const int S = jmax (L - 8, 0);
    const int half = jmin (IW, (IW - 12) / 2);
    const int gap = jmin (IW - half, 12);
    chordsArea = { 18, Y + 4, half, S };
    loopArea = { 18 + half + gap, Y + 4, IW - half - gap, S };

    layOutChordsSection (Y, half, L);

    layOutLoopSection();

    layOutCards (T, IW, Hc);
}

// CHORDS: Roll, Auto and its loops on the left, the dice on the right.
void ChordsEditor::layOutChordsSection (int Y, int half, int L)
{
    const int cw = jmax (half, 24) - 24;
    const int ch = jmax (L - 8, 48) - 48;

    const int rw = jmin (cw, 124);
    const int g = jmin (cw - rw, 16);
    const int h1 = jmin (ch, 52);
    int rest = ch - h1;
    rollButton.setBounds (30, Y + 40, rw, h1);

    const int a = jmin (rest, 8);
    rest -= a;
    const int h2 = jmin (rest, 32);
    autoButton.setBounds (30, Y + 40 + h1 + a, rw, h2);
    rest -= h2;

    const int b = jmin (rest, 21);  // room for the label above the selector
    rest -= b;
    autoLoopsSelector.setBounds (30, autoButton.getY() + h2 + b, rw, jmin (rest, 26));

    const int x2 = 30 + rw + g;
    const int w2 = cw - rw - g;
    const int k1 = jmin (ch, 43);
    rest = ch - k1;
    lengthSelector.setBounds (x2, Y + 57, w2, 26);

    const int k2 = jmin (rest, 4);
    rest -= k2;
    const int k3 = jmin (rest, 43);
    rest -= k3;
    typeSelector.setBounds (x2, Y + 40 + k1 + k2 + 17, w2, 26);

    const int k4 = jmin (rest, 8);
    const int th = jmin (rest - k4, 28);
    const int ty = Y + 40 + k1 + k2 + k3 + k4;
    const int sw = jmin (w2 / 2, w2, 132);
    simplifyToggle.setBounds (x2, ty, sw, th);
    const int g2 = jmin (w2 - sw, 8);
    susToggle.setBounds (x2 + sw + g2, ty, w2 - sw - g2, th);
}

// LOOP: bars, octaves and OUT; voicing and its switches; the knobs and the meter.
void ChordsEditor::layOutLoopSection()
{
    const int lx = loopArea.getX() + 12;
    const int lw = jmax (loopArea.getWidth() - 24, 0);
    const int ly = loopArea.getY();
    const int lh = jmax (loopArea.getHeight() - 24, 24) - 24;

    const int m1 = jmin (lh, 43);
    int rest = lh - m1;
    const int m2 = jmin (rest, 12);
    rest -= m2;
    const int y2 = ly + m1 + m2;

    const int b1 = jmin (lw, 104);
    int left = lw - b1;
    barsSelector.setBounds (lx, ly + 53, b1, 26);
    const int gapA = jmin (left, 14);
    left -= gapA;
    const int o1 = jmin (left, 104);
    octaveSelector.setBounds (lx + b1 + gapA, ly + 53, o1, 26);
    left -= o1;
    const int gapB = jmin (left, 14);
    left -= gapB;
    outputBox.setBounds (lx + b1 + gapA + o1 + gapB, ly + 53, left, 26);

    const int v = jmin (lw, 128);
    voicingSelector.setBounds (lx, y2 + 53, v, 26);
    const int g3 = jmin (lw - v, 16);
    const int tx = lx + v + g3;
    const int tw = jmin (lw - v - g3, 306) - 148;

    const int tth = jmin (jmax (rest, 10), 86) - 10;
    const int t1 = jmin (tth, 28);
    smoothToggle.setBounds (tx, y2 + 46, tw, t1);
    const int g4 = jmin (tth - t1, 4);
    bassToggle.setBounds (tx, y2 + 46 + t1 + g4, tw, jmin (tth - t1 - g4, 28));

    const int e = lx + lw;
    peakLedArea = { e - 14, y2 + 42, 14, 58 };
    synthVolumeKnob.setBounds (e - 80, y2 + 42, 58, 58);
    velocityKnob.setBounds (e - 148, y2 + 42, 58, 58);
    synthVolumeKnob.setVisible (processor.builtInSound.load());
}

void ChordsEditor::layOutCards (int T, int IW, int Hc)
{
    // The cards in one row at a fixed pitch; invisible ones keep their old bounds.
    const int n = jmax ((int) processor.series.size(), 1);
    const int cardW = (IW - 12 * n + 12) / n;
    const int cardH = jmax (Hc - 20, 0);

    for (int i = 0; i < cards.size(); ++i)
        if (cards[i]->isVisible())
            cards[i]->setBounds (18 + i * (cardW + 12), T + 10, cardW, cardH);

    // One font size for all cards, so the longest name fits, never below 14.
    float size = 1000.0f;
    for (auto* card : cards)
    {
        if (! card->isVisible())
            continue;

        const float base = jmax ((float) cardH * 0.42f, 18.0f);
        const float width = ui::stringBounds (ui::makeFont (base), card->text).getWidth();
        const float limit = 0.86f * (float) cardW;
        const float fits = width > limit ? jmax (limit * base / width, 14.0f) : base;
        size = jmin (size, fits);
    }

    for (auto* card : cards)
        if (card->isVisible())
        {
            card->fontSize = size;
            card->repaint();
        }
}
