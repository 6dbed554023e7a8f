// Which marks are beats, and how a result without a bar reads in every format.
#include <gtest/gtest.h>

#include <cstdio>

#include "ResultWriter.h"
#include "sonicCL/text/ResultText.h"

namespace
{
using ryvbeat::placeInBar;

// Signature 8 is 4/4, 6 is 3/4 and 7 is 7/8. Even signatures alternate beat and between-beat
// marks; 7/8 makes every mark a beat. Marks before the first downbeat take the last places of the
// previous bar. With 4/4 and downbeat 3, marks 0 to 2 read (off, 3), (on, 4), (off, 4).
TEST(PlaceInBar, FollowsTheSignatureAsDisplayed)
{
    struct Case
    {
        const char* what;
        int iSignature;
        int iFirstDownbeat;
        // The pairs are (onBeat, beatInBar), indexed by mark.
        std::vector<std::pair<bool, int>> expected; // marks 0, 1, 2, ...
    };
    const std::vector<Case> cases = {
        {"4/4 from mark 0",
         8,
         0,
         {{true, 1},
          {false, 1},
          {true, 2},
          {false, 2},
          {true, 3},
          {false, 3},
          {true, 4},
          {false, 4},
          {true, 1}}},
        {"4/4 with a pickup of three marks",
         8,
         3,
         {{false, 3}, {true, 4}, {false, 4}, {true, 1}, {false, 1}, {true, 2}}},
        {"3/4 starting off the beat",
         6,
         1,
         {{false, 3}, {true, 1}, {false, 1}, {true, 2}, {false, 2}, {true, 3}, {false, 3}, {true, 1}}},
        {"7/8: every mark is a beat",
         7,
         2,
         {{true, 6},
          {true, 7},
          {true, 1},
          {true, 2},
          {true, 3},
          {true, 4},
          {true, 5},
          {true, 6},
          {true, 7},
          {true, 1}}},
        {"no bar: the downbeat estimate's phase", 0, 0, {{true, 0}, {false, 0}, {true, 0}, {false, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const auto place = placeInBar(int(i), c.iSignature, c.iFirstDownbeat);
            EXPECT_EQ(place.onBeat, c.expected[i].first) << "mark " << i;
            EXPECT_EQ(place.beatInBar, c.expected[i].second) << "mark " << i;
        }
    }
}

/** A result with a tempo but no bar period (time-signature index 0). */
ryvbeat::AnalysisResult resultWithoutBar()
{
    ryvbeat::AnalysisResult r;
    r.path = "nobar.wav";
    // At 1000 Hz, marks 250 samples apart are 0.25 s, half a beat at 120 BPM. Only marks 0 and 2,
    // at 0.0 and 0.5 s, are on the beat.
    r.sampleRate = 1000.0;
    r.channels = 1;
    r.lengthInSamples = 30000;
    r.engineVersion = "3.1.8.211";
    r.tempo = r.tempoStraight = r.initialTempo = 120.f;
    r.timeSignatureIdx = 0;
    r.firstDownbeat = 0;
    for (int i = 0; i < 4; ++i)
    {
        ryvbeat::BeatRecord mark;
        mark.position = 250 * i;
        const auto place = placeInBar(i, 0, 0);
        mark.onBeat = place.onBeat;
        mark.beatInBar = place.beatInBar;
        r.beats.push_back(mark);
    }
    return r;
}

std::string written(ryvbeat::OutputFormat format, const ryvbeat::AnalysisResult& r)
{
    char* pcText = nullptr;
    size_t iSize = 0;
    // open_memstream gathers the writer's output in a malloc'd buffer. pcText and iSize are valid
    // only after fclose flushes it, and the buffer must then be freed.
    std::FILE* pOut = open_memstream(&pcText, &iSize);
    auto writer = ryvbeat::ResultWriter::create(format, pOut, false);
    // begin, write and end are called in that order, as for a run with one result.
    writer->begin();
    writer->write(r);
    writer->end();
    std::fclose(pOut);
    std::string text(pcText, iSize);
    std::free(pcText);
    return text;
}

TEST(ResultWithoutBar, ShowsNoSignatureInAnyFormat)
{
    const auto r = resultWithoutBar();
    EXPECT_EQ(ResultText::formatSignature(0), "");
    EXPECT_EQ(ResultText::formatSignature(8), "4/4");
    EXPECT_EQ(ResultText::formatSignature(7), "7/8");

    // JSON must give null, not 0, for the signature and beat_in_bar, and list only the two on-beat
    // marks.
    const auto json = ryvbeat::toJson(r, false);
    EXPECT_NE(json.find("\"time_signature\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"beat_in_bar\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"beats\": [0.000000, 0.500000]"), std::string::npos) << json;

    const auto text = written(ryvbeat::OutputFormat::text, r);
    EXPECT_EQ(text.find("Time signature"), std::string::npos) << text;
    EXPECT_EQ(text.find("0/4"), std::string::npos) << text;
    // The text form states that no bar was found instead of printing a 0/4 signature.
    EXPECT_NE(text.find("no bar found"), std::string::npos) << text;

    const auto csv = written(ryvbeat::OutputFormat::csv, r);
    EXPECT_EQ(csv.find("0/4"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",0,,0,tracked,0,"), std::string::npos) << csv;

    // The beats format lists only on-beat marks, one time per line.
    EXPECT_EQ(written(ryvbeat::OutputFormat::beats, r), "0.000000\n0.500000\n");
}
} // namespace
