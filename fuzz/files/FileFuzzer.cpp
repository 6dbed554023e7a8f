// Bytes as an audio file, through the application's analysis chain: the file source opens it with
// JUCE's WAV/AIFF readers or the system's FLAC/Ogg decoders, and whatever it reads goes through
// the analysis source into the engine. The first byte picks the file's extension.
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <unistd.h>

#include "JuceFuzzSupport.h"
#include "sonicCL/analysis/AudioAnalysisRun.h"
#include "sonicCL/analysis/RyvbeatAudioChain.h"

namespace
{
// Keeps one input cheap: at most this much audio is pulled, whatever the header claims.
constexpr juce::int64 kMaxFramesAnalysed = 1 << 18;

juce::File scratchFile(const char* pcExtension)
{
    static const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                         .getChildFile("ryvFuzzFiles-" + juce::String(getpid()));
    folder.createDirectory();
    return folder.getChildFile(juce::String("input") + pcExtension);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    ryvfuzz::initialiseJuceOnce();
    if (iSize < 1)
        return 0;
    static const char* const apcExtensions[] = {".wav", ".aiff", ".flac", ".ogg"};
    const juce::File file = scratchFile(apcExtensions[pData[0] % 4]);
    if (!file.replaceWithData(pData + 1, iSize - 1))
        return 0;

    RyvbeatAudioChainPtr pChain(new RyvbeatAudioChain());
    pChain->setFilename(file.getFullPathName());
    const int iNumOfChannels = pChain->getNumChannels();
    if (iNumOfChannels > 0)
    {
        pChain->setNumChannels(iNumOfChannels);
        AudioAnalysisRun run;
        run.pChain = pChain.get();
        run.pAudioSource = pChain->getAudioSource();
        run.iTotalLength = std::min(pChain->getTotalLength(), kMaxFramesAnalysed);
        run.dSampleRate = pChain->getSampleRate();
        run.iNumChannels = iNumOfChannels;
        run.perform();
        (void)pChain->getErrorMessage();
        (void)pChain->getBeatPositions();
    }
    pChain = nullptr;
    file.deleteFile();
    return 0;
}
