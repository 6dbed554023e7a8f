// Decodes a FLAC file into float channels with libFLAC, so that engine tests read the example
// song without the JUCE audio-format layer.
#pragma once

#include "SynthMusic.h"

#include <string>

namespace ryvtest
{
// Fills sSong's channels (samples scaled by 1 / 2^(bits - 1)) and sample rate; bar starts stay
// empty. False with a message in sError when the file cannot be decoded.
bool DecodeFlacFile(const std::string& sPath, stSong& sSong, std::string& sError);
} // namespace ryvtest
