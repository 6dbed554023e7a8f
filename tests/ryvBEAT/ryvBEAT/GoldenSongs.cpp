/*
 * Produces each golden song by name: "example" is decoded from the repository's FLAC file, and the
 * four others are synthesised by SynthesiseSong from fixed specs and fixed seeds, so every run
 * gets the same samples. GetGoldenSongs holds the names and descriptions that callers iterate, and
 * MakeGoldenSong must recognise each of those names, because an unknown name fails with an error.
 */
#include "GoldenSongs.h"

#include "FlacDecode.h"

namespace ryvtest
{
namespace
{
// Sets only these five fields; every other stSongSpec field keeps its default. MakeTempoStep
// overrides one of them, fStartInS, for its second part.
stSongSpec MakeSpec(float fPulseBpm, const char* pcPattern, int iHatsPerPulse, float fLengthInS,
                    unsigned uSeed)
{
    stSongSpec sSpec;
    sSpec.fPulseBpm = fPulseBpm;
    sSpec.sPattern = pcPattern;
    sSpec.iHatsPerPulse = iHatsPerPulse;
    sSpec.fLengthInS = fLengthInS;
    sSpec.uSeed = uSeed;
    return sSpec;
}

// 20 s of 4/4 at 100 BPM, then 20 s at 130 BPM; the second part starts with a full bar.
stSong MakeTempoStep()
{
    stSong sSong = SynthesiseSong(MakeSpec(100.F, "KSKS", 2, 20.F, 11));
    // Its start is set to 0 so that a full bar begins exactly at the join, while the first part
    // keeps the default start.
    stSongSpec sSecondSpec = MakeSpec(130.F, "KSKS", 2, 20.F, 12);
    sSecondSpec.fStartInS = 0.F;
    const stSong sSecond = SynthesiseSong(sSecondSpec);
    // The first part's length is the offset of the join. It is added to each of the second part's
    // bar starts, so they index the joined audio, and each channel gets the second part appended.
    const double dOffset = sSong.GetLength();
    for (size_t c = 0; c < sSong.aafChannels.size(); ++c)
        sSong.aafChannels[c].insert(sSong.aafChannels[c].end(), sSecond.aafChannels[c].begin(),
                                    sSecond.aafChannels[c].end());
    for (double dBar : sSecond.adBarStarts)
        sSong.adBarStarts.push_back(dBar + dOffset);
    return sSong;
}
} // namespace

const std::vector<stGoldenSong>& GetGoldenSongs()
{
    // A function-local static, built on the first call and returned by reference. The names double
    // as golden file stems.
    static const std::vector<stGoldenSong> asSongs = {
        {"example", "examples/example-song.flac: 24 s, 4/4 at 100 BPM, mono, 22050 Hz"},
        {"fourfour170", "synthetic 4/4 at 170 BPM (kick-snare, eighth hi-hats), 30 s, stereo, 44100 Hz"},
        {"threefour100",
         "synthetic 3/4 at 100 BPM (kick-snare-snare, eighth hi-hats), 30 s, stereo, 44100 Hz"},
        {"sixeight", "synthetic 6/8, eighth notes at 240 per minute, 30 s, stereo, 44100 Hz"},
        {"tempostep", "synthetic 4/4, 20 s at 100 BPM then 20 s at 130 BPM, stereo, 44100 Hz"},
    };
    return asSongs;
}

bool MakeGoldenSong(const std::string& sName, stSong& sSong, std::string& sError)
{
    if (sName == "example")
        return DecodeFlacFile(RYV_EXAMPLE_SONG, sSong, sError);
    // Each synthetic song has its own seed. The pattern string and the hats per pulse go unchanged
    // to SynthesiseSong.
    if (sName == "fourfour170")
        sSong = SynthesiseSong(MakeSpec(170.F, "KSKS", 2, 30.F, 1));
    else if (sName == "threefour100")
        sSong = SynthesiseSong(MakeSpec(100.F, "KSS", 2, 30.F, 2));
    else if (sName == "sixeight")
        sSong = SynthesiseSong(MakeSpec(240.F, "K--S--", 1, 30.F, 3));
    else if (sName == "tempostep")
        sSong = MakeTempoStep();
    else
    {
        sError = "no golden song named " + sName;
        return false;
    }
    return true;
}
} // namespace ryvtest
