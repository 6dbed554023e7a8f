#pragma once
// The clock of an event queue: the chain advances it by every sample it reads.
#include <atomic>

#include "ControllableAudio/core/ControllableFramework.h"

namespace kxoControllableAudio
{
class AudioEventQueue;

/** A timeline with a "currentTime" parameter (the time of the next sample to be
    read, in the timeline's unit). Every change of the current time counts as a
    new time stamp; moving it backwards makes the queue re-sort.

    Threads: the chain advances the time on the thread that pulls audio; the
    current time is read there through a raw value pointer. The timeline listens
    to its own parameter synchronously. */
class AudioEventTimeline : public kxoControllableLib::BasicControllable,
                           public kxoControllableAPI::ParameterChangeListener
{
public:
    AudioEventTimeline();
    ~AudioEventTimeline() override;

    virtual double getCurrentTime() const;
    virtual void setCurrentTime(const double& time);
    virtual kxoControllableAPI::Parameter* getCurrentTimeParameter() const;
    void changeListenerCallback(kxoControllableAPI::ParameterPtr parameter) override;
    virtual juce::int64 getTimeStamp() const { return m_iTimeStamp.load(); }
    virtual double getResolution() const = 0;
    /** Distance in samples from now to @p time. */
    virtual int getSamplesUntil(double time) const = 0;
    virtual void incrementCurrentTime(int numSamples) = 0;
    virtual bool isNowOrLater(double time) const = 0;

    void setEventQueue(AudioEventQueue* queue) noexcept { m_pEventQueue = queue; }
    AudioEventQueue* getEventQueue() const noexcept { return m_pEventQueue; }

private:
    kxoControllableHandle::FloatParamDefHandle m_currentTime;
    const double* m_pdCurrentTime = nullptr;  // raw storage of "currentTime"
    AudioEventQueue* m_pEventQueue = nullptr; // back link, set by the queue
    std::atomic<juce::int64> m_iTimeStamp{0};
    double m_dPreviousTime = 0.0;
};

using AudioEventTimelinePtr = juce::ReferenceCountedObjectPtr<AudioEventTimeline>;
} // namespace kxoControllableAudio
