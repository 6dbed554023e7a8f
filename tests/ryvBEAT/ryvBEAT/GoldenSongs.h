// The songs the golden results cover: the example song of the repository and four synthetic
// songs made deterministically by SynthesiseSong.
#pragma once

#include "SynthMusic.h"

#include <string>
#include <vector>

namespace ryvtest
{
struct stGoldenSong
{
    std::string sName;        // also the stem of the golden file names
    std::string sDescription; // what the song is and where it comes from
};

const std::vector<stGoldenSong>& GetGoldenSongs();

// Decodes or synthesises the named song; false with a message when it cannot be made.
bool MakeGoldenSong(const std::string& sName, stSong& sSong, std::string& sError);
} // namespace ryvtest
