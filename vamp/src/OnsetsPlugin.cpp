#include "OnsetsPlugin.h"

COnsetsPlugin::OutputList COnsetsPlugin::getOutputDescriptors() const
{
    OutputDescriptor d;
    d.identifier = "onsets";
    d.name = "Onsets";
    d.description = "Onset instants with the strength of the transition";
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.sampleType = OutputDescriptor::VariableSampleRate;
    d.sampleRate = 0;
    return {d};
}

COnsetsPlugin::FeatureSet COnsetsPlugin::getRemainingFeatures()
{
    FeatureSet features;
    if (!m_bStarted)
        return features;
    feedRest();
    // The onsets are the first pass's marks; no beat tracking is needed.
    m_driver.finishFirstPass();
    stFirstPass firstPass;
    const bool bStored = m_driver.storeFirstPass(firstPass);
    m_driver.releaseEngine();
    if (!bStored || firstPass.finishResult != CryvBEAT_If::kNoError)
        return features;
    for (const auto& onset : firstPass.onsets)
    {
        // Version 4's first pass carries records of pitch-class levels beside its frames, marked
        // by a negative probability: they are no instants.
        if (onset.probability < 0.F)
            continue;
        Feature f;
        f.hasTimestamp = true;
        f.timestamp = timeOf(onset.position);
        f.values.push_back(onset.transitionEnergy);
        features[0].push_back(f);
    }
    return features;
}
