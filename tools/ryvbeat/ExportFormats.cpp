/*
 * Turns an analysis result into export texts. exportBeats reduces the marks to on-beat times with
 * their place in the bar, which the Audacity labels and the Rekordbox collection build on. The
 * collection wraps one TRACK per result, each with tempo markers. The straight list gets a single
 * grid; otherwise a marker goes wherever the rounded beat-to-beat tempo changes. Attribute values
 * pass through XML escaping, and locations become file URIs.
 */
#include "ExportFormats.h"

#include <cmath>
#include <cstdio>

#include "AnalysisResult.h"
#include "ResultWriter.h"

namespace ryvbeat
{
namespace
{
std::string fixed(double d, int iDecimals)
{
    char ac[64];
    std::snprintf(ac, sizeof(ac), "%.*f", iDecimals, d);
    return ac;
}

// Replaces the five XML special characters by entities. The control test casts to unsigned first,
// so bytes of 0x80 and above pass unchanged and UTF-8 names stay intact.
std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Control characters cannot appear in XML 1.0 at all.
            out += (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ? '?' : c;
        }
    }
    return out;
}

std::string attribute(const char* pcName, const std::string& value)
{
    return std::string(" ") + pcName + "=\"" + xmlEscaped(value) + "\"";
}

/** "WAV file" reads "WAV File", as Rekordbox names kinds. */
std::string kindOf(const std::string& formatName)
{
    // Anything after the last " file" is dropped, and a name without it is kept as it is.
    const auto iSpace = formatName.rfind(" file");
    return iSpace == std::string::npos ? formatName : formatName.substr(0, iSpace) + " File";
}

std::string fileStem(const std::string& path)
{
    const auto iSlash = path.find_last_of('/');
    std::string name = iSlash == std::string::npos ? path : path.substr(iSlash + 1);
    const auto iDot = name.find_last_of('.');
    // Only the last extension goes: "/music/a.b.mp3" gives "a.b", while a dot-file like ".cue"
    // keeps its name.
    return iDot == std::string::npos || iDot == 0 ? name : name.substr(0, iDot);
}

/** Tempo of beat k, from its distance to the next beat (the last beat keeps
    the one before), in beats of the meter per minute. */
double beatTempo(const std::vector<ExportBeat>& beats, size_t k, float fFallback)
{
    if (beats.size() < 2)
        return fFallback;
    // Clamping k to the second-to-last beat gives the last beat the previous interval: beats at 0,
    // 0.5 and 1.0 s give 120 for each. A zero or negative interval falls back.
    const size_t i = std::min(k, beats.size() - 2);
    const double dInterval = beats[i + 1].timeInS - beats[i].timeInS;
    return dInterval > 0.0 ? 60.0 / dInterval : fFallback;
}

std::string tempoMarker(const ExportBeat& beat, double dBpm, const std::string& metro)
{
    // Battito is at least 1, so a beat with no known place in the bar is marked as the first.
    return "      <TEMPO" + attribute("Inizio", fixed(beat.timeInS, 3)) + attribute("Bpm", fixed(dBpm, 2)) +
           attribute("Metro", metro) + attribute("Battito", std::to_string(std::max(1, beat.beatInBar))) +
           "/>\n";
}

std::string trackXml(const AnalysisResult& r, const std::string& location, int iTrackId)
{
    const auto beats = exportBeats(r);
    const Meter meter = meterOf(r.timeSignatureIdx);
    // Rekordbox gets 4/4 when no bar period was found.
    const std::string metro = meter.beatsPerBar > 0
                                  ? std::to_string(meter.beatsPerBar) + "/" + std::to_string(meter.noteValue)
                                  : "4/4";
    std::string markers;
    if (r.list == BeatListChoice::straight && beats.size() > 1)
    {
        // One grid at the list's own tempo, from its first to its last beat.
        const double dBpm = 60.0 * double(beats.size() - 1) / (beats.back().timeInS - beats.front().timeInS);
        markers = tempoMarker(beats.front(), dBpm, metro);
    }
    else
    {
        std::string lastBpm;
        for (size_t k = 0; k < beats.size(); ++k)
        {
            const double dBpm = beatTempo(beats, k, r.tempo);
            // Compared as printed with two decimals, so tempo changes below 0.01 BPM add no
            // marker.
            if (fixed(dBpm, 2) == lastBpm)
                continue;
            lastBpm = fixed(dBpm, 2);
            markers += tempoMarker(beats[k], dBpm, metro);
        }
    }
    return "    <TRACK" + attribute("TrackID", std::to_string(iTrackId)) +
           attribute("Name", fileStem(r.path)) + attribute("Kind", kindOf(r.formatName)) +
           attribute("TotalTime", std::to_string(static_cast<long long>(std::floor(r.durationInSeconds())))) +
           attribute("SampleRate", fixed(r.sampleRate, 0)) + attribute("AverageBpm", fixed(r.tempo, 2)) +
           attribute("Comments", producerText(r)) + attribute("Location", location) + ">\n" + markers +
           "    </TRACK>\n";
}
} // namespace

std::vector<ExportBeat> exportBeats(const AnalysisResult& result)
{
    std::vector<ExportBeat> beats;
    if (result.sampleRate <= 0.0)
        return beats;
    for (size_t i = 0; i < result.beats.size(); ++i)
    {
        const auto& mark = result.beats[i];
        if (mark.onBeat)
            beats.push_back({mark.position / result.sampleRate, mark.beatInBar, static_cast<int>(i)});
    }
    return beats;
}

Meter meterOf(int iTimeSignatureIdx)
{
    // Same reading as formatSignature: 7 gives 7 eighths, 8 gives 4 quarters, and 0 or below an
    // empty meter.
    if (iTimeSignatureIdx <= 0)
        return {};
    if (iTimeSignatureIdx % 2 != 0)
        return {iTimeSignatureIdx, 8};
    return {iTimeSignatureIdx / 2, 4};
}

std::string producerText(const AnalysisResult& result)
{
    return "ryvbeat, engine " + result.engineVersion + " (" + toString(result.engine) + "), " +
           toString(result.list) + " list";
}

std::string fileUri(const std::string& path)
{
    static const char* const pcHex = "0123456789ABCDEF";
    std::string out = "file://localhost";
    for (const char c : path)
    {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            out += c;
        else
        {
            out += '%';
            out += pcHex[u >> 4];
            out += pcHex[u & 0xf];
        }
    }
    return out;
}

std::string rekordboxCollection(const std::vector<const AnalysisResult*>& results,
                                const std::vector<std::string>& locations)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DJ_PLAYLISTS Version=\"1.0.0\">\n";
    // locations must run parallel to results. Track ids count from 1, and the product version is
    // the first result's engine version, empty when there are no results.
    const std::string version = results.empty() ? "" : results[0]->engineVersion;
    xml += "  <PRODUCT" + attribute("Name", "ryvbeat") + attribute("Version", version) +
           attribute("Company", "") + "/>\n";
    xml += "  <COLLECTION" + attribute("Entries", std::to_string(results.size())) + ">\n";
    for (size_t i = 0; i < results.size(); ++i)
        xml += trackXml(*results[i], fileUri(locations[i]), static_cast<int>(i + 1));
    xml +=
        "  </COLLECTION>\n  <PLAYLISTS>\n    <NODE Type=\"0\" Name=\"ROOT\" Count=\"0\"/>\n  </PLAYLISTS>\n"
        "</DJ_PLAYLISTS>\n";
    return xml;
}

std::string audacityLabels(const AnalysisResult& result)
{
    std::string out;
    int iBar = 0;
    // Each beat is a point label, with start equal to end. It reads "bar N" at each first beat,
    // counting bars from 1, the place number for other beats, and "beat" when the place is
    // unknown.
    for (const auto& beat : exportBeats(result))
    {
        std::string label = "beat";
        if (beat.beatInBar == 1)
            label = "bar " + std::to_string(++iBar);
        else if (beat.beatInBar > 1)
            label = std::to_string(beat.beatInBar);
        const auto time = fixed(beat.timeInS, 6);
        out += time + "\t" + time + "\t" + label + "\n";
    }
    return out;
}
} // namespace ryvbeat
