/*
 * Writes, reads and compares golden results, which are text records of one engine analysis of one
 * song: its scalar outcomes and two lists of beat marks. FormatGoldenResult writes '#' header
 * lines and then "key value" lines. ParseGoldenResult drops the comment lines and demands the same
 * keys in the same order, so the two must change together. CompareGoldenResults checks every
 * field, floats within a relative tolerance, and CDifferences caps how many difference lines are
 * reported. GetGoldenCases pairs each golden song with two engine versions, and RunGoldenCase
 * analyses one such case.
 */
#include "GoldenResult.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace ryvtest
{
namespace
{
// Nine significant digits write every float so that it reads back exactly.
std::string FormatFloat(float fValue)
{
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%.9g", static_cast<double>(fValue));
    return acText;
}

// The format is a header line with the name and count, then one line per mark holding position,
// bpm and probability.
void WriteMarks(std::ostringstream& sOut, const char* pcName, const std::vector<stBeatInfo>& asMarks)
{
    sOut << pcName << " " << asMarks.size() << "\n";
    for (const stBeatInfo& sMark : asMarks)
        sOut << sMark.position << " " << FormatFloat(sMark.bpm) << " " << FormatFloat(sMark.probability)
             << "\n";
}

bool ReadMarks(std::istringstream& sIn, const char* pcName, std::vector<stBeatInfo>& asMarks,
               std::string& sError)
{
    std::string sKey;
    size_t iCount = 0;
    // The key and count must both be read, and the key must be the expected one, because sections
    // are read in a fixed order.
    if (!(sIn >> sKey >> iCount) || sKey != pcName)
    {
        sError = std::string("expected ") + pcName;
        return false;
    }
    // On a failed mark the vector keeps its resized length, partly filled, and the call returns
    // false.
    asMarks.resize(iCount);
    for (size_t i = 0; i < iCount; ++i)
    {
        if (!(sIn >> asMarks[i].position >> asMarks[i].bpm >> asMarks[i].probability))
        {
            sError = std::string(pcName) + ": mark " + std::to_string(i) + " unreadable";
            return false;
        }
    }
    return true;
}

bool FloatsAgree(float fExpected, float fActual)
{
    // Exact equality covers identical values and equal infinities; two NaNs also agree, while a
    // NaN against a number falls through and disagrees.
    if (fExpected == fActual || (std::isnan(fExpected) && std::isnan(fActual)))
        return true;
    // The allowed difference is kdGoldenFloatTolerance times the larger magnitude, so it grows
    // with the values compared. An expected 0 against any nonzero actual value fails unless the
    // tolerance is at least 1.
    const double dScale =
        std::max(std::fabs(static_cast<double>(fExpected)), std::fabs(static_cast<double>(fActual)));
    return std::fabs(static_cast<double>(fExpected) - fActual) <= kdGoldenFloatTolerance * dScale;
}

class CDifferences
{
public:
    explicit CDifferences(size_t iMaxLines) : m_iMaxLines(iMaxLines) {}

    // Once the cap is reached, further lines are only counted.
    void Add(const std::string& sLine)
    {
        if (m_asLines.size() < m_iMaxLines)
            m_asLines.push_back(sLine);
        else
            ++m_iNumOfSuppressed;
    }
    void Int(const std::string& sName, long long iExpected, long long iActual)
    {
        if (iExpected != iActual)
            Add(sName + ": expected " + std::to_string(iExpected) + ", got " + std::to_string(iActual));
    }
    void Float(const std::string& sName, float fExpected, float fActual)
    {
        if (!FloatsAgree(fExpected, fActual))
            Add(sName + ": expected " + FormatFloat(fExpected) + ", got " + FormatFloat(fActual));
    }
    // A length mismatch is reported once as a count line; only the common prefix is compared mark
    // by mark, so extra marks show up only in that count.
    void Marks(const std::string& sName, const std::vector<stBeatInfo>& asExpected,
               const std::vector<stBeatInfo>& asActual)
    {
        Int(sName + " count", static_cast<long long>(asExpected.size()),
            static_cast<long long>(asActual.size()));
        const size_t iCommon = std::min(asExpected.size(), asActual.size());
        for (size_t i = 0; i < iCommon; ++i)
        {
            const std::string sMark = sName + "[" + std::to_string(i) + "]";
            Int(sMark + ".position", asExpected[i].position, asActual[i].position);
            Float(sMark + ".bpm", asExpected[i].bpm, asActual[i].bpm);
            Float(sMark + ".probability", asExpected[i].probability, asActual[i].probability);
        }
    }
    // An empty result means every compared field agreed; otherwise a final summary line reports
    // how many lines were dropped.
    std::vector<std::string> Get() const
    {
        std::vector<std::string> asLines = m_asLines;
        if (m_iNumOfSuppressed > 0)
            asLines.push_back("... and " + std::to_string(m_iNumOfSuppressed) + " more differences");
        return asLines;
    }

private:
    size_t m_iMaxLines;
    size_t m_iNumOfSuppressed = 0;
    std::vector<std::string> m_asLines;
};
} // namespace

std::vector<stGoldenCase> GetGoldenCases()
{
    std::vector<stGoldenCase> asCases;
    for (const stGoldenSong& sSong : GetGoldenSongs())
    {
        // Each song yields two cases, engine V3 first and then V0.
        asCases.push_back({sSong.sName, CryvBEAT_If::kEngineV3});
        asCases.push_back({sSong.sName, CryvBEAT_If::kEngineV0});
    }
    return asCases;
}

stAnalysis RunGoldenCase(const stGoldenCase& sCase, const stSong& sSong)
{
    stSong sCopy = sSong; // the channel pointers of the engine's interface are not const
    // Block size 512 and segment length 30 must stay in step with the calling order described in
    // FormatGoldenResult's header text.
    return AnalyseSignal(sCopy.GetChannelPointers(), sCopy.GetLength(), sCopy.iSampleRate, 512,
                         sCase.eVersion, 30.F);
}

std::string FormatGoldenResult(const stGoldenCase& sCase, const stAnalysis& sResult)
{
    std::string sDescription;
    // If several songs share the name, the last match wins; the description stays empty if none
    // matches.
    for (const stGoldenSong& sSong : GetGoldenSongs())
    {
        if (sSong.sName == sCase.sSong)
            sDescription = sSong.sDescription;
    }
    std::ostringstream sOut;
    sOut << "# Golden result of engine " << sCase.GetVersionName() << " on \"" << sCase.sSong
         << "\": " << sDescription << ".\n"
         << "# Written by ryvBEATGoldenWriter (tests/ryvBEAT/ryvBEAT/GoldenWriter.cpp) through the "
            "application's\n"
         << "# calling order: blocks of 512 samples, segments of 30 s, FinishPreAnalysis(true),\n"
         << "# Process(0, 0, false, false). Re-bless with scripts/bless-golden.sh and review the diff.\n"
         << "# Marks: position (samples), bpm, probability.\n";
    // ParseGoldenResult requires exactly this key order.
    sOut << "finish_result " << sResult.iFinishResult << "\n"
         << "process_result " << sResult.iProcessResult << "\n"
         << "initial_bpm " << FormatFloat(sResult.fInitialBpm) << "\n"
         << "overall_tempo " << FormatFloat(sResult.fOverallTempo) << "\n"
         << "straight_tempo " << FormatFloat(sResult.fStraightTempo) << "\n"
         << "time_signature_idx " << sResult.iTimeSignatureIdx << "\n"
         << "first_downbeat_idx " << sResult.iFirstDownbeatIdx << "\n";
    WriteMarks(sOut, "tracked_marks", sResult.asBeats);
    WriteMarks(sOut, "straight_marks", sResult.asStraightBeats);
    return sOut.str();
}

bool ParseGoldenResult(const std::string& sText, stAnalysis& sResult, std::string& sError)
{
    std::string sBody;
    std::istringstream sLines(sText);
    for (std::string sLine; std::getline(sLines, sLine);)
    {
        // Only lines that start with '#' are dropped; empty lines are kept, and stream extraction
        // skips them as whitespace.
        if (sLine.empty() || sLine[0] != '#')
            sBody += sLine + "\n";
    }
    std::istringstream sIn(sBody);
    // Reset first so that fields not reached before a failure keep their default values.
    sResult = stAnalysis{};
    // The generic lambda picks integer or float extraction from the field's type, and reads the
    // value before it checks the key.
    const auto readValue = [&](const char* pcName, auto& value)
    {
        std::string sKey;
        if (sIn >> sKey >> value && sKey == pcName)
            return true;
        sError = std::string("expected ") + pcName;
        return false;
    };
    // The && chain stops at the first failure, so sError holds that step's message; any text after
    // straight_marks is ignored.
    return readValue("finish_result", sResult.iFinishResult) &&
           readValue("process_result", sResult.iProcessResult) &&
           readValue("initial_bpm", sResult.fInitialBpm) &&
           readValue("overall_tempo", sResult.fOverallTempo) &&
           readValue("straight_tempo", sResult.fStraightTempo) &&
           readValue("time_signature_idx", sResult.iTimeSignatureIdx) &&
           readValue("first_downbeat_idx", sResult.iFirstDownbeatIdx) &&
           ReadMarks(sIn, "tracked_marks", sResult.asBeats, sError) &&
           ReadMarks(sIn, "straight_marks", sResult.asStraightBeats, sError);
}

std::vector<std::string> CompareGoldenResults(const stAnalysis& sExpected, const stAnalysis& sActual,
                                              size_t iMaxLines)
{
    // Checks run in field order, so when the cap is hit, the earliest fields' differences are the
    // ones kept.
    CDifferences CDiff(iMaxLines);
    CDiff.Int("finish_result", sExpected.iFinishResult, sActual.iFinishResult);
    CDiff.Int("process_result", sExpected.iProcessResult, sActual.iProcessResult);
    CDiff.Float("initial_bpm", sExpected.fInitialBpm, sActual.fInitialBpm);
    CDiff.Float("overall_tempo", sExpected.fOverallTempo, sActual.fOverallTempo);
    CDiff.Float("straight_tempo", sExpected.fStraightTempo, sActual.fStraightTempo);
    CDiff.Int("time_signature_idx", sExpected.iTimeSignatureIdx, sActual.iTimeSignatureIdx);
    CDiff.Int("first_downbeat_idx", sExpected.iFirstDownbeatIdx, sActual.iFirstDownbeatIdx);
    CDiff.Marks("tracked_marks", sExpected.asBeats, sActual.asBeats);
    CDiff.Marks("straight_marks", sExpected.asStraightBeats, sActual.asStraightBeats);
    return CDiff.Get();
}
} // namespace ryvtest
