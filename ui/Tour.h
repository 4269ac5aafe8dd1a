#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// One step of a guided tour: its paragraph and where it points.
struct TourStep
{
    // The rectangle to highlight, in the host's coordinates, asked for afresh whenever it is
    // needed (so it follows layout changes). Empty: a step with no highlight, its card
    // centred. A step whose rectangle does not overlap the host is skipped.
    std::function<juce::Rectangle<int>()> target;
    juce::String text;
};

// Lays a guided tour over `host`: the host dims except for a hole around the current step's
// target, and a card beside it shows the text with "Next", "Back" and "Skip this lesson".
// Next, a click anywhere, Return or Space go on; Escape or Skip end it. Ending it (also by
// finishing the last step) sets the preference "tourSeen_" + tourKey at once (an empty key
// writes nothing) and removes the overlay shortly after. The overlay is deleted with its host
// if the host goes first. Each call opens a new overlay. Message thread.
void showTour (juce::Component& host, std::vector<TourStep> steps, const juce::String& tourKey);

// The overlay showTour opens, a child of the host covering it, always on top, deleting
// itself when the tour ends or the host is deleted. Found among the host's children; its
// accessors are for looking at it.
class TourOverlay : public juce::Component,
                    private juce::ComponentListener
{
public:
    TourOverlay (juce::Component& host, std::vector<TourStep> steps, const juce::String& tourKey);
    ~TourOverlay() override;

    // The first live step at or after `start`, or the number of steps when there is none.
    int nextLiveStep (int start) const;

    // Ends the tour: writes the preference, then deletes the overlay asynchronously.
    void finish();

    // The step shown; the number of steps once the tour has run past its last live step.
    int getCurrentStep() const noexcept { return current; }

    // The card's header, such as "3 OF 9".
    juce::String headerText() const;

    juce::Component& getCard() noexcept;
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    juce::TextButton& getBackButton() noexcept { return backButton; }
    juce::TextButton& getSkipButton() noexcept { return skipButton; }

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    class Card : public juce::Component
    {
    public:
        explicit Card (TourOverlay& ownerToUse);
        ~Card() override;

        void paint (juce::Graphics& g) override;
        void resized() override;

    private:
        TourOverlay& owner;
    };

    bool isLive (int index) const;
    bool isValidStep (int index) const noexcept;
    std::optional<juce::Rectangle<int>> highlightedArea() const;
    std::optional<int> previousLiveStep() const;
    juce::String currentText() const;
    void advance();
    void back();
    void componentBeingDeleted (juce::Component& component) override;

    std::vector<TourStep> steps;
    const juce::String tourKey;
    int current = 0;
    juce::Component::SafePointer<juce::Component> host;
    Card card;
    juce::TextButton nextButton, backButton, skipButton;
};
} // namespace ui
