/*
 * Keeps the accepted engine and beat-list names in function-local static tables, built on first
 * use, and answers lookups and comma-joined name lists from them. The first entry of each table is
 * the default that Python is shown first, so the order of the entries matters.
 */
#include "EngineNames.h"

namespace ryvbeat_py
{
const std::vector<EngineName>& engineNames()
{
    static const std::vector<EngineName> names = {
        {"v3", CryvBEAT_If::kEngineV3, ryvbeat::EngineChoice::v3},
        {"v0", CryvBEAT_If::kEngineV0, ryvbeat::EngineChoice::v0},
        {"v4", CryvBEAT_If::kEngineV4, ryvbeat::EngineChoice::v4},
    };
    return names;
}

const std::vector<BeatListName>& beatListNames()
{
    static const std::vector<BeatListName> names = {
        {"tracked", CryvBEAT_If::kTempoVariable, ryvbeat::BeatListChoice::tracked},
        {"straight", CryvBEAT_If::kTempoStraight, ryvbeat::BeatListChoice::straight},
    };
    return names;
}

namespace
{
template <typename Entry>
const Entry* findByName(const std::vector<Entry>& entries, const std::string& name)
{
    // Linear scan with exact, case-sensitive comparison; it returns a pointer into the static
    // table, which stays valid for the life of the program, or null.
    for (const auto& entry : entries)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

template <typename Entry>
std::string nameList(const std::vector<Entry>& entries)
{
    std::string text;
    // For the engine table this gives "v3, v0, v4": the separator is added before every name
    // except the first.
    for (const auto& entry : entries)
        text += (text.empty() ? "" : ", ") + std::string(entry.name);
    return text;
}
} // namespace

const EngineName* findEngine(const std::string& name)
{
    return findByName(engineNames(), name);
}

const BeatListName* findBeatList(const std::string& name)
{
    return findByName(beatListNames(), name);
}

std::string engineNameList()
{
    return nameList(engineNames());
}

std::string beatListNameList()
{
    return nameList(beatListNames());
}
} // namespace ryvbeat_py
