// Both engines against their golden results on the example song and four synthetic songs: any
// change that moves a beat, a tempo or an index fails here and has to be re-blessed
// (scripts/bless-golden.sh) with its diff reviewed.
#include "GoldenResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
using ryvtest::stAnalysis;
using ryvtest::stGoldenCase;

// Reads the file as raw bytes. A missing file gives an empty string, which ParseGoldenResult
// refuses (MalformedTextIsRefused checks this), so the case fails and reports the path.
std::string ReadFile(const std::string& sPath)
{
    std::ifstream sFile(sPath, std::ios::binary);
    std::ostringstream sText;
    sText << sFile.rdbuf();
    return sText.str();
}

// Songs are made once per test program; several cases share each.
const ryvtest::stSong* GetSong(const std::string& sName, std::string& sError)
{
    // The cache lives for the whole test program and is keyed by song name. The returned pointer
    // stays valid across later inserts because std::map does not move its elements. A song that
    // cannot be made is not cached, so each case using it tries again and reports the error again.
    static std::map<std::string, ryvtest::stSong> aSongs;
    auto it = aSongs.find(sName);
    if (it == aSongs.end())
    {
        ryvtest::stSong sSong;
        if (!ryvtest::MakeGoldenSong(sName, sSong, sError))
            return nullptr;
        it = aSongs.emplace(sName, std::move(sSong)).first;
    }
    return &it->second;
}

class GoldenResultTest : public ::testing::TestWithParam<stGoldenCase>
{
};

TEST_P(GoldenResultTest, EngineReproducesItsGoldenResult)
{
    const stGoldenCase& sCase = GetParam();
    const std::string sPath = std::string(RYV_GOLDEN_DIR) + "/" + sCase.GetFileName();
    stAnalysis sExpected;
    std::string sError;
    // The expected file is parsed first, so a missing or malformed golden file fails before any
    // song is made or any engine is run.
    ASSERT_TRUE(ryvtest::ParseGoldenResult(ReadFile(sPath), sExpected, sError)) << sPath << ": " << sError;

    const ryvtest::stSong* psSong = GetSong(sCase.sSong, sError);
    ASSERT_NE(psSong, nullptr) << sError;
    ::testing::internal::CaptureStdout(); // the meter estimates' diagnostic lines
    const stAnalysis sActual = ryvtest::RunGoldenCase(sCase, *psSong);
    ::testing::internal::GetCapturedStdout();

    std::string sReport;
    for (const std::string& sLine : ryvtest::CompareGoldenResults(sExpected, sActual))
        sReport += "  " + sLine + "\n";
    EXPECT_TRUE(sReport.empty())
        << sPath << " differs:\n"
        << sReport
        << "If the change is intended, re-bless with scripts/bless-golden.sh and review "
           "the diff.";
}

// Each case is named from its song and version, for example "example_v3", so a failing case shows
// which file to look at.
INSTANTIATE_TEST_SUITE_P(Songs, GoldenResultTest, ::testing::ValuesIn(ryvtest::GetGoldenCases()),
                         [](const ::testing::TestParamInfo<stGoldenCase>& sInfo)
                         { return sInfo.param.sSong + "_" + sInfo.param.GetVersionName(); });

// Two beats, one straight beat and assorted floats give the format and the comparison something to
// work on. The values are chosen so that only an exact round trip compares equal with operator==
// below.
stAnalysis MakeSmallResult()
{
    stAnalysis sResult;
    sResult.iFinishResult = 0;
    sResult.iProcessResult = 0;
    sResult.fInitialBpm = 120.F;
    sResult.fOverallTempo = 119.987654F;
    sResult.fStraightTempo = 1.F / 3.F;
    sResult.iTimeSignatureIdx = 6;
    sResult.iFirstDownbeatIdx = 2;
    sResult.asBeats = {{100, 120.5F, 5.87747175e-37F}, {11125, 120.25F, .987654321F}};
    sResult.asStraightBeats = {{0, 1.F / 3.F, 1.F}};
    return sResult;
}

TEST(GoldenFormat, TextReadsBackExactly)
{
    const stAnalysis sResult = MakeSmallResult();
    stAnalysis sRead;
    std::string sError;
    ASSERT_TRUE(ryvtest::ParseGoldenResult(
        ryvtest::FormatGoldenResult({"example", CryvBEAT_If::kEngineV3}, sResult), sRead, sError))
        << sError;
    EXPECT_TRUE(sRead == sResult);
}

TEST(GoldenFormat, ComparisonIsExactForPositionsAndTolerantOnlyInTheLastFloatDigits)
{
    const stAnalysis sExpected = MakeSmallResult();
    EXPECT_TRUE(ryvtest::CompareGoldenResults(sExpected, sExpected).empty());

    stAnalysis sMoved = sExpected;
    sMoved.asBeats[1].position += 1;
    EXPECT_EQ(ryvtest::CompareGoldenResults(sExpected, sMoved).size(), 1u);

    stAnalysis sRounded = sExpected;
    // One float step near 120 is about 7.6e-6, well below 1e-6 of 120 (1.2e-4), so it is forgiven.
    // A relative change of 1e-5 is ten times the tolerance and gives exactly one line.
    sRounded.fOverallTempo = std::nextafter(sExpected.fOverallTempo, 200.F);
    EXPECT_TRUE(ryvtest::CompareGoldenResults(sExpected, sRounded).empty()) << "one float step";
    sRounded.fOverallTempo = sExpected.fOverallTempo * (1.F + 1e-5F);
    EXPECT_EQ(ryvtest::CompareGoldenResults(sExpected, sRounded).size(), 1u);

    stAnalysis sShorter = sExpected;
    sShorter.asStraightBeats.clear();
    sShorter.iTimeSignatureIdx = 3;
    // The emptied straight beats and the changed signature index are two differences.
    EXPECT_EQ(ryvtest::CompareGoldenResults(sExpected, sShorter).size(), 2u);
    // With iMaxLines 1 the result is still two lines: the first difference, then the line counting
    // the rest.
    EXPECT_EQ(ryvtest::CompareGoldenResults(sExpected, sShorter, 1).size(), 2u) << "one line and the count";
}

TEST(GoldenFormat, MalformedTextIsRefused)
{
    stAnalysis sRead;
    std::string sError;
    EXPECT_FALSE(ryvtest::ParseGoldenResult("", sRead, sError));
    // The first line parses, but a non-numeric value must make the whole text fail and leave a
    // message.
    EXPECT_FALSE(ryvtest::ParseGoldenResult("finish_result 0\nprocess_result x\n", sRead, sError));
    EXPECT_FALSE(sError.empty());
}
} // namespace
