#pragma once
#include <juce_core/juce_core.h>

namespace kxoControllableLib
{
/** Process-wide thread facts used to catch misuse: creating or destroying
    parameters on the audio thread, or queueing from the message thread.
    An embedding application may record its audio callback thread in
    audioThreadId; while it is null the audio-thread check stays silent. */
class MultiThreadingContext
{
public:
    static bool isUnitTest;
    static juce::Thread::ThreadID audioThreadId;

    /** Prints "<operationName> was called by the audio-thread!" when called on
        the recorded audio thread. Returns true when the check passed. */
    static bool checkNotAudioThread(const char* operationName);
    /** Prints "<operationName> was called by the message-thread!" when called on
        the message thread. Returns true when the check passed. */
    static bool checkNotMessageThread(const char* operationName);
};
} // namespace kxoControllableLib
