// ryvBEATGoldenWriter OUTPUT_DIR [SONG ...]
//
// Writes the golden results (the complete result of engines v3 and v0 on every golden song, see
// GoldenSongs.cpp) into OUTPUT_DIR, one file per song and engine. The golden test compares the
// engines against the files committed in tests/ryvBEAT/ryvBEAT/golden/; scripts/bless-golden.sh
// runs this program to rewrite them and shows the diff for review.
#include "GoldenResult.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [SONG ...]\n", argv[0]);
        return 2;
    }
    const std::string sOutputDir = argv[1];
    const std::vector<std::string> asOnly(argv + 2, argv + argc);
    int iNumOfWritten = 0;
    for (const ryvtest::stGoldenSong& sGoldenSong : ryvtest::GetGoldenSongs())
    {
        if (!asOnly.empty() && std::find(asOnly.begin(), asOnly.end(), sGoldenSong.sName) == asOnly.end())
            continue;
        ryvtest::stSong sSong;
        std::string sError;
        if (!ryvtest::MakeGoldenSong(sGoldenSong.sName, sSong, sError))
        {
            std::fprintf(stderr, "%s\n", sError.c_str());
            return 1;
        }
        for (const ryvtest::stGoldenCase& sCase : ryvtest::GetGoldenCases())
        {
            if (sCase.sSong != sGoldenSong.sName)
                continue;
            const ryvtest::stAnalysis sResult = ryvtest::RunGoldenCase(sCase, sSong);
            const std::string sPath = sOutputDir + "/" + sCase.GetFileName();
            std::ofstream sFile(sPath, std::ios::binary);
            sFile << ryvtest::FormatGoldenResult(sCase, sResult);
            if (!sFile.flush())
            {
                std::fprintf(stderr, "cannot write %s\n", sPath.c_str());
                return 1;
            }
            std::fprintf(stderr, "wrote %s\n", sPath.c_str());
            ++iNumOfWritten;
        }
    }
    if (iNumOfWritten == 0)
    {
        std::fprintf(stderr, "no golden song matched\n");
        return 1;
    }
    return 0;
}
