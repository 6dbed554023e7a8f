/*
 * Turns the engine's finished beat list into Vamp features. Audio is collected by the process()
 * inherited from CEnginePlugin, and nothing is emitted until getRemainingFeatures. That method
 * feeds the last partial block, finishes the engine, and walks its marks once. Beat labels, bar
 * numbers, probabilities and tempos are built in that pass, and one overall tempo and time
 * signature are stamped at time zero. The engine is released before the results are read, so
 * another run needs a reset or a new initialise.
 */
#include "BeatsPlugin.h"

#include "EngineDriver/BarPlace.h"

namespace
{
// Features with timestamps and no values. The bin count of 0 and VariableSampleRate with rate 0
// let each feature sit at its own time.
Vamp::Plugin::OutputDescriptor instants(const char* pcId, const char* pcName, const char* pcDescription)
{
    Vamp::Plugin::OutputDescriptor d;
    d.identifier = pcId;
    d.name = pcName;
    d.description = pcDescription;
    d.hasFixedBinCount = true;
    d.binCount = 0;
    d.sampleType = Vamp::Plugin::OutputDescriptor::VariableSampleRate;
    d.sampleRate = 0;
    return d;
}

// Same as instants but with one value per feature in the given unit.
Vamp::Plugin::OutputDescriptor valued(const char* pcId, const char* pcName, const char* pcDescription,
                                      const char* pcUnit)
{
    auto d = instants(pcId, pcName, pcDescription);
    d.binCount = 1;
    d.unit = pcUnit;
    return d;
}

Vamp::Plugin::Feature at(Vamp::RealTime time, std::string label = {})
{
    Vamp::Plugin::Feature f;
    f.hasTimestamp = true;
    f.timestamp = time;
    f.label = std::move(label);
    return f;
}
} // namespace

CBeatsPlugin::OutputList CBeatsPlugin::getOutputDescriptors() const
{
    OutputList list(kNumOutputs);
    list[kBeats] = instants("beats", "Beats", "Beat instants labelled with their place in the bar");
    list[kBars] = instants("bars", "Bars", "Downbeats labelled with the bar number");
    list[kMarks] = valued("marks", "Marks", "All marks (half beats) with the tracker's probability", "");
    list[kLocalTempo] = valued("localtempo", "Local tempo", "The tempo at each mark", "bpm");
    list[kTempo] = valued("tempo", "Tempo", "The overall tempo of the beat list", "bpm");
    list[kTimeSignature] = instants("timesignature", "Time signature", "The time signature, e.g. 4/4");
    return list;
}

CBeatsPlugin::FeatureSet CBeatsPlugin::getRemainingFeatures()
{
    FeatureSet features;
    // Without a started engine, as after a failed initialise, the result is an empty set.
    if (!m_bStarted)
        return features;
    // The last partial block must reach the engine before finish, or its audio would be missing
    // from the results.
    feedRest();
    m_driver.finish();
    m_driver.releaseEngine();
    const auto& results = m_driver.results();
    const int iSignature = results.timeSignatureIdx;
    const int iFirstDownbeat = results.firstDownbeat;

    int iBar = 0;
    for (size_t i = 0; i < results.beats.size(); ++i)
    {
        const auto& mark = results.beats[i];
        const int iMark = static_cast<int>(i);
        const auto time = timeOf(mark.position);
        // A mark off the beat is left out of Beats but still gives a Marks and a Local tempo
        // feature.
        const auto place = placeInBar(iMark, iSignature, iFirstDownbeat);
        if (place.onBeat)
            features[kBeats].push_back(at(time, place.beatInBar > 0 ? std::to_string(place.beatInBar) : ""));
        if (isDownbeat(iMark, iSignature, iFirstDownbeat))
            features[kBars].push_back(at(time, std::to_string(++iBar)));
        auto markFeature = at(time);
        markFeature.values.push_back(mark.probability);
        features[kMarks].push_back(markFeature);
        auto tempoFeature = at(time);
        tempoFeature.values.push_back(mark.bpm);
        features[kLocalTempo].push_back(tempoFeature);
    }

    if (!results.beats.empty())
    {
        // The overall tempo matches the chosen beat list: the straight grid's tempo for straight,
        // otherwise the tracked one.
        const bool bStraight = settings().eBeatList == CryvBEAT_If::kTempoStraight;
        const float fTempo = bStraight ? results.overallTempoStraight : results.overallTempo;
        auto tempo = at(Vamp::RealTime::zeroTime, EngineText::formatTempo(fTempo));
        tempo.values.push_back(fTempo);
        features[kTempo].push_back(tempo);
        const std::string signature = EngineText::formatSignature(iSignature);
        // An empty formatted signature gives no time-signature feature.
        if (!signature.empty())
            features[kTimeSignature].push_back(at(Vamp::RealTime::zeroTime, signature));
    }
    return features;
}
