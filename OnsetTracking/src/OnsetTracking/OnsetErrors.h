// Result codes of the onset-tracking library. They are the engine's one table of codes
// (the engine interface re-exports the same values), kept here so that this library does not
// depend on the engine above it.
#pragma once

namespace kxoOnsetTracking
{
enum ErrorCodes_t
{
    kNoError = 0,
    kCreateFailed = 1000001,        // an instance or a buffer could not be made
    kNotReady = 5000002,            // call in the wrong state
    kInvalidParam = 5000003,        // null pointer, index out of range or size mismatch
    kInvalidSampleRate = 5000004,   // sample rate of 11024 Hz or lower
    kInvalidNumOfChannels = 5000005 // channel count of 0 or lower
};
} // namespace kxoOnsetTracking
