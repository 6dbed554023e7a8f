#pragma once
// ryvbeat:onsets: the onset detector's marks with their strength, as the
// engine's first pass finds them.
#include "EnginePlugin.h"

class COnsetsPlugin : public CEnginePlugin
{
public:
    using CEnginePlugin::CEnginePlugin;

    std::string getIdentifier() const override { return "onsets"; }
    std::string getName() const override { return "ryvBEAT Onsets"; }
    std::string getDescription() const override { return "The onset detector's marks with their strength"; }
    // The onsets come from the first pass, which a tempo range does not change.
    ParameterList getParameterDescriptors() const override { return choiceParameters(); }
    OutputList getOutputDescriptors() const override;
    FeatureSet getRemainingFeatures() override;
};
