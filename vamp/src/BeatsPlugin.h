/*
 * Declares the plugin with identifier "beats". It takes its engine, parameters and audio buffering
 * from CEnginePlugin, and adds six outputs whose order in the Output enum indexes the lists it
 * builds.
 */
#pragma once
// ryvbeat:beats: the engine's beats, bars, marks, tempo curve, overall tempo
// and time signature.
#include "EnginePlugin.h"

class CBeatsPlugin : public CEnginePlugin
{
public:
    using CEnginePlugin::CEnginePlugin;

    enum Output
    {
        kBeats = 0,
        kBars,
        kMarks,
        kLocalTempo,
        kTempo,
        kTimeSignature,
        kNumOutputs
    };

    std::string getIdentifier() const override { return "beats"; }
    std::string getName() const override { return "ryvBEAT Beats"; }
    std::string getDescription() const override
    {
        return "Beats labelled with their place in the bar, bars, half-beat marks, tempo and time signature";
    }
    OutputList getOutputDescriptors() const override;
    FeatureSet getRemainingFeatures() override;
};
