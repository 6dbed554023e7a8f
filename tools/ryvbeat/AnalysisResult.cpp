/*
 * Turns an analysis into plain values: the seconds of its beat marks and short names for the
 * engine and beat-list choices.
 */
#include "AnalysisResult.h"

namespace ryvbeat
{
std::vector<double> AnalysisResult::beatTimes() const
{
    std::vector<double> times;
    if (sampleRate <= 0.0)
        return times;
    for (const auto& mark : beats)
        if (mark.onBeat)
            times.push_back(mark.position / sampleRate);
    return times;
}

const char* toString(EngineChoice engine)
{
    // Any choice other than v0 or v4 reads "v3".
    return engine == EngineChoice::v0 ? "v0" : engine == EngineChoice::v4 ? "v4" : "v3";
}

const char* toString(BeatListChoice list)
{
    return list == BeatListChoice::straight ? "straight" : "tracked";
}
} // namespace ryvbeat
