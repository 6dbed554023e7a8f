#pragma once
// The engine and beat-list names the Python package accepts, each with what it
// means to the engine driver and to the command-line analyser.
#include <string>
#include <vector>

#include "AnalysisResult.h"
#include "ryvBEAT/ryvBEAT_If.h"

namespace ryvbeat_py
{
struct EngineName
{
    const char* name; // as the analyser's --engine takes it
    CryvBEAT_If::eryvBEATVersion_t version;
    ryvbeat::EngineChoice choice;
};

struct BeatListName
{
    const char* name; // as the analyser's --beat-list takes it
    CryvBEAT_If::eTempoModes_t mode;
    ryvbeat::BeatListChoice choice;
};

/** Every engine this build offers, the default (the application's) first. */
const std::vector<EngineName>& engineNames();
const std::vector<BeatListName>& beatListNames();

/** Null when @p name is not offered. */
const EngineName* findEngine(const std::string& name);
const BeatListName* findBeatList(const std::string& name);

/** "v0, v3" (for messages that list what is accepted). */
std::string engineNameList();
std::string beatListNameList();
} // namespace ryvbeat_py
