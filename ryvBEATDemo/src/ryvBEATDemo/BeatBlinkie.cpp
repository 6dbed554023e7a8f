/*
 * Draws the beat indicator as a grey rim around a coloured centre, and uses a one-shot timer to
 * turn the centre grey again after each beat.
 */
#include "ryvBEATDemo/BeatBlinkie.h"

const juce::Colour BeatBlinkie::kRimColour(0xff555555);
const juce::Colour BeatBlinkie::kOrdinaryBeatColour(0xff32cd32);
const juce::Colour BeatBlinkie::kDownBeatColour(0xffff0000);
const juce::Colour BeatBlinkie::kNoBeatColour(0xff6c6363);

void BeatBlinkie::setBeatState(beat_types_t eState)
{
    m_eBeatState = eState;
    repaint();
    // kNoBeat cancels a pending timer, while any beat restarts the 100 ms period.
    if (eState == kNoBeat)
        stopTimer();
    else
        startTimer(kBlinkIntervalMs);
}

void BeatBlinkie::timerCallback()
{
    // Stopped first so that the timer fires once per beat rather than every 100 ms.
    stopTimer();
    m_eBeatState = kNoBeat;
    repaint();
}

void BeatBlinkie::paint(juce::Graphics& g)
{
    g.setColour(kRimColour);
    g.fillEllipse(8.0f, 8.0f, 14.0f, 14.0f);

    juce::Colour inner = kNoBeatColour;
    if (m_eBeatState == kOrdinaryBeat)
        inner = kOrdinaryBeatColour;
    else if (m_eBeatState == kDownBeat)
        inner = kDownBeatColour;
    g.setColour(inner);
    g.fillEllipse(10.0f, 10.0f, 10.0f, 10.0f);
}
