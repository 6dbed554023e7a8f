/*
 * Clears the active region of each block while "mute" is on and otherwise leaves it untouched,
 * working in place on what earlier chain stages wrote.
 */
#include "ControllableAudio/sources/MuteAudioSource.h"

namespace kxoControllableAudio
{
MuteAudioSource::MuteAudioSource() : m_mute(kxoControllableAPI::ParameterType::BOOL->createParameter("mute"))
{
    m_mute.description = "Silences the audio.";
    m_mute.defaultValue = false;
    addParameter(m_mute.getParameterDef(), false);
}

void MuteAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& block)
{
    if (m_mute.loadRaw())
        block.clearActiveBufferRegion();
}
} // namespace kxoControllableAudio
