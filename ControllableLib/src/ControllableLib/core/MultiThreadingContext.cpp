/*
 * Guards operations against running on the wrong thread: each check passes in unit-test mode, and
 * otherwise on a hit it asserts in debug builds, prints the operation name and returns false.
 */
#include "ControllableLib/core/MultiThreadingContext.h"

#include <cstdio>
#include <juce_events/juce_events.h>

namespace kxoControllableLib
{
bool MultiThreadingContext::isUnitTest = false;
juce::Thread::ThreadID MultiThreadingContext::audioThreadId = nullptr;

bool MultiThreadingContext::checkNotAudioThread(const char* operationName)
{
    // The check also passes while no audio thread is recorded, so it stays silent until an
    // embedding application sets audioThreadId.
    if (isUnitTest || audioThreadId == nullptr || audioThreadId != juce::Thread::getCurrentThreadId())
        return true;
    jassertfalse;
    std::printf("%s was called by the audio-thread!\n", operationName);
    std::fflush(stdout);
    return false;
}

bool MultiThreadingContext::checkNotMessageThread(const char* operationName)
{
    if (isUnitTest || !juce::MessageManager::existsAndIsCurrentThread())
        return true;
    jassertfalse;
    std::printf("%s was called by the message-thread!\n", operationName);
    std::fflush(stdout);
    return false;
}
} // namespace kxoControllableLib
