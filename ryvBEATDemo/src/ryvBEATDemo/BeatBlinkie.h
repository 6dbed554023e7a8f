#pragma once
// The small round beat indicator: red on downbeats, green on other beats, grey
// in between.
#include <juce_gui_basics/juce_gui_basics.h>

enum beat_types_t
{
    kOrdinaryBeat = 0,
    kDownBeat = 1,
    kNoBeat = 2
};

/** setBeatState shows the beat's colour at once and (re)starts a 100 ms
    timer that only returns the indicator to grey, so the blink coincides with
    the click it stands for. A beat that arrives within the period shows its
    own colour and starts the period again. Message thread only. */
class BeatBlinkie : public juce::Component, private juce::Timer
{
public:
    static constexpr int kBlinkIntervalMs = 100;
    static const juce::Colour kRimColour;
    static const juce::Colour kOrdinaryBeatColour;
    static const juce::Colour kDownBeatColour;
    static const juce::Colour kNoBeatColour;

    BeatBlinkie() = default;

    void setBeatState(beat_types_t eState);
    beat_types_t getBeatState() const noexcept { return m_eBeatState; }
    bool isBlinkTimerRunning() const noexcept { return isTimerRunning(); }

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;

    beat_types_t m_eBeatState = kNoBeat;
};
