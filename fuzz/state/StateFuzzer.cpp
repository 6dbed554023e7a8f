// Arbitrary text as a state file for a controllable with parameters of every shared type. Loading
// must either apply the whole document or leave every parameter as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ControllableLib/ControllableLib.h"
#include "ControllableToolbox/ControllableToolbox.h"
#include "JuceFuzzSupport.h"

using namespace kxoControllableAPI;
using namespace kxoControllableLib;
using namespace kxoControllableToolbox;

// Each input gets its own controllable and serializer, so nothing restored by one input carries
// over to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    ryvfuzz::initialiseJuceOnce();
    juce::ReferenceCountedObjectPtr<BasicControllable> pControllable(new BasicControllable());
    // Gain, audioFileName, nextReadPosition and mute get values other than their defaults (0.5,
    // "a.wav", 7, true), so a partly applied document shows up as a difference in the saved text.
    auto* pGain = pControllable->addParameter(ParameterType::FLOAT->createParameter("gain"), false);
    pGain->getMinValue()->setFloat(0.0);
    pGain->getMaxValue()->setFloat(2.0);
    pGain->getValue()->setFloat(0.5);
    pControllable->addParameter(ParameterType::STRING->createParameter("audioFileName"), false)
        ->getValue()
        ->setString("a.wav");
    pControllable->addParameter(ParameterType::INT->createParameter("nextReadPosition"), false)
        ->getValue()
        ->setInt(7);
    pControllable->addParameter(ParameterType::BOOL->createParameter("mute"), false)
        ->getValue()
        ->setBool(true);
    // levels keeps whatever value its type creates.
    pControllable->addParameter(ParameterType::MULTI_FLOAT->createParameter("levels"), false);

    ControllableStateSerializerPtr pSerializer(new ControllableStateSerializer(pControllable.get()));
    // Snapshot taken before any restore; a refused restore must reproduce this text exactly.
    const juce::String sBefore = pSerializer->getStateAsText();
    // The explicit length bounds the read, since the fuzz data carries no terminating zero.
    const juce::String sInput =
        juce::String::fromUTF8(reinterpret_cast<const char*>(pData), static_cast<int>(iSize));
    const int iResult = pSerializer->restoreState(sInput);
    // Any code other than kOk counts as a refusal; a refusal that changed even one character of
    // the state is a crash.
    if (iResult != ControllableStateSerializer::kOk && pSerializer->getStateAsText() != sBefore)
    {
        std::fprintf(stderr, "a refused state (code %d: %s) changed the controllable\n", iResult,
                     pSerializer->getLastError().toRawUTF8());
        // abort makes libFuzzer record the input as a crash.
        std::abort();
    }
    // What was applied must survive its own round trip.
    if (iResult == ControllableStateSerializer::kOk)
    {
        // Saving the applied state and loading that text back must both succeed and give the same
        // text, so getStateAsText and restoreState undo each other on their own output.
        const juce::String sAfter = pSerializer->getStateAsText();
        if (pSerializer->restoreState(sAfter) != ControllableStateSerializer::kOk ||
            pSerializer->getStateAsText() != sAfter)
        {
            std::fprintf(stderr, "a saved state does not load back: %s\n",
                         pSerializer->getLastError().toRawUTF8());
            std::abort();
        }
    }
    return 0;
}
