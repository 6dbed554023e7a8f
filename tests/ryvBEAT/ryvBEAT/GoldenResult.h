// Golden results: the complete result of one engine version on one golden song, written as text
// (one value or one mark per line, so that a re-bless shows a readable diff), read back and
// compared.
#pragma once

#include "EngineRun.h"
#include "GoldenSongs.h"

#include <string>
#include <vector>

namespace ryvtest
{
// Floats (tempi, bpm, probabilities) agree when they differ by at most this fraction of the
// larger magnitude: the files store nine significant digits, which round-trip a float exactly, so
// this only forgives the last-bit differences another compiler's float evaluation may bring.
// Positions, counts, codes and indices must agree exactly.
constexpr double kdGoldenFloatTolerance = 1e-6;

struct stGoldenCase
{
    std::string sSong;
    CryvBEAT_If::eryvBEATVersion_t eVersion;

    std::string GetVersionName() const { return eVersion == CryvBEAT_If::kEngineV0 ? "v0" : "v3"; }
    std::string GetFileName() const { return sSong + "." + GetVersionName() + ".txt"; }
};

// Every golden song with both engine versions.
std::vector<stGoldenCase> GetGoldenCases();

// The application's calling order on a fresh engine: blocks of 512 samples, segments of 30 s,
// FinishPreAnalysis(true), Process(0, 0, false, false), then every query.
stAnalysis RunGoldenCase(const stGoldenCase& sCase, const stSong& sSong);

std::string FormatGoldenResult(const stGoldenCase& sCase, const stAnalysis& sResult);
// False with a message in sError when the text is not a golden result.
bool ParseGoldenResult(const std::string& sText, stAnalysis& sResult, std::string& sError);

// One line per difference (at most iMaxLines, then a count of the rest); empty when they agree.
std::vector<std::string> CompareGoldenResults(const stAnalysis& sExpected, const stAnalysis& sActual,
                                              size_t iMaxLines = 20);
} // namespace ryvtest
