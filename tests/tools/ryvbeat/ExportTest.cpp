// Exports read back by independent readers: Debian's python3-mido for the MIDI
// tempo map, Python's xml.etree for the Rekordbox collection, and plain
// parsing for the Audacity labels and the .beats file.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ExportFormats.h"
#include "ProgramFixture.h"
#include "ResultWriter.h"

namespace
{
using namespace ryvtest;

// The readers' own Python, not whatever python3 comes first on the path.
constexpr const char* kPython = "/usr/bin/python3";
// What the exports promise: every beat within a millisecond of the analysis.
constexpr double kBeatTolerance = 0.001;

constexpr const char* kReaderScript = R"PY(
import json, sys
kind, path = sys.argv[1], sys.argv[2]
if kind == "midi":
    import mido
    midi = mido.MidiFile(path)
    t, notes, signatures, tempos = 0.0, [], [], 0
    for msg in midi:
        t += msg.time
        if msg.type == "note_on" and msg.velocity > 0:
            notes.append([t, msg.note])
        elif msg.type == "time_signature":
            signatures.append([t, msg.numerator, msg.denominator])
        elif msg.type == "set_tempo":
            tempos += 1
    texts = [m.text for m in midi.tracks[0] if m.type == "text"]
    print(json.dumps({"type": midi.type, "tpq": midi.ticks_per_beat, "tracks": len(midi.tracks),
                      "notes": notes, "signatures": signatures, "tempos": tempos, "texts": texts}))
else:
    import urllib.parse
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    collection = root.find("COLLECTION")
    tracks = []
    for track in collection.findall("TRACK"):
        tracks.append({"location": urllib.parse.unquote(track.get("Location")),
                       "comments": track.get("Comments"),
                       "tempos": [[float(x.get("Inizio")), float(x.get("Bpm")), x.get("Metro"),
                                   int(x.get("Battito"))] for x in track.findall("TEMPO")]})
    print(json.dumps({"root": root.tag, "entries": int(collection.get("Entries")), "tracks": tracks}))
)PY";

/** Marks half a beat apart from @p beatTimes (seconds, beats of the meter),
    with the marks' place in the bar filled in as the analyser does. */
ryvbeat::AnalysisResult resultFromBeats(const std::vector<double>& beatTimes, int iSignature,
                                        int iFirstDownbeat, ryvbeat::BeatListChoice list,
                                        const std::string& path)
{
    ryvbeat::AnalysisResult r;
    r.path = path;
    r.sampleRate = 44100.0;
    r.channels = 1;
    r.formatName = "WAV file";
    r.engineVersion = "3.1.8.211";
    r.list = list;
    r.timeSignatureIdx = iSignature;
    r.firstDownbeat = iFirstDownbeat;
    r.lengthInSamples = static_cast<int64_t>((beatTimes.back() + 1.0) * r.sampleRate);
    // In n/8 every mark is a beat; otherwise a mark lies between two beats.
    std::vector<double> marks;
    for (size_t i = 0; i < beatTimes.size(); ++i)
    {
        marks.push_back(beatTimes[i]);
        if (iSignature % 2 == 0 && i + 1 < beatTimes.size())
            marks.push_back(0.5 * (beatTimes[i] + beatTimes[i + 1]));
    }
    for (size_t i = 0; i < marks.size(); ++i)
    {
        ryvbeat::BeatRecord mark;
        mark.position = static_cast<int32_t>(std::lround(marks[i] * r.sampleRate));
        mark.bpm = 120.f;
        mark.probability = 1.f;
        const auto place = ryvbeat::placeInBar(int(i), iSignature, iFirstDownbeat);
        mark.onBeat = place.onBeat;
        mark.beatInBar = place.beatInBar;
        mark.downbeat = ryvbeat::isDownbeat(int(i), iSignature, iFirstDownbeat);
        r.beats.push_back(mark);
    }
    r.tempo = 120.f;
    return r;
}

struct Piece
{
    const char* what;
    ryvbeat::AnalysisResult result;
    int iBeatsPerBar;
    int iNoteValue;
};

/** A 4/4 piece at 120 BPM stepping to 90 BPM after 10 s, with a pickup of two
    beats (the first downbeat is mark 4); a 3/4 waltz speeding up from 150 to
    180 BPM, starting on its downbeat after 0.8 s of silence; a 7/8 piece of
    eighths at 336 per minute on the straight grid, starting on the 4th eighth. */
std::vector<Piece> pieces()
{
    std::vector<double> step, waltz, odd;
    for (double t = 0.3; t < 20.0; t += t < 10.0 ? 0.5 : 60.0 / 90.0)
        step.push_back(t);
    double dBpm = 150.0;
    for (double t = 0.8; t < 20.0; t += 60.0 / dBpm, dBpm += 0.5)
        waltz.push_back(t);
    for (int i = 0; i < 100; ++i)
        odd.push_back(0.05 + i * 60.0 / 336.0);
    return {{"4/4, tempo step, pickup",
             resultFromBeats(step, 8, 4, ryvbeat::BeatListChoice::tracked, "step.wav"), 4, 4},
            {"3/4 accelerando", resultFromBeats(waltz, 6, 0, ryvbeat::BeatListChoice::tracked, "waltz.wav"),
             3, 4},
            {"7/8 straight", resultFromBeats(odd, 7, 4, ryvbeat::BeatListChoice::straight, "odd.wav"), 7, 8}};
}

class ExportRoundTrip : public RyvbeatProgram
{
protected:
    /** What the independent reader makes of @p file. */
    juce::var readBack(const std::string& kind, const juce::File& file)
    {
        const auto script = m_dir.getChildFile("reader.py");
        script.replaceWithText(kReaderScript);
        const auto out = m_dir.getChildFile("reader.json");
        const std::string command = std::string(kPython) + " '" + script.getFullPathName().toStdString() +
                                    "' " + kind + " '" + file.getFullPathName().toStdString() + "' > '" +
                                    out.getFullPathName().toStdString() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return parseJson(out.loadFileAsString().toStdString());
    }

    juce::File write(const std::string& name, const std::string& bytes)
    {
        const auto file = m_dir.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
        return file;
    }
};

TEST_F(ExportRoundTrip, MidiTempoMapPutsEveryBeatWithinAMillisecond)
{
    for (const auto& piece : pieces())
    {
        SCOPED_TRACE(piece.what);
        const auto beats = ryvbeat::exportBeats(piece.result);
        const auto midi = readBack("midi", write("piece.mid", ryvbeat::midiFile(piece.result, true)));
        EXPECT_EQ(static_cast<int>(midi["type"]), 1);
        EXPECT_EQ(static_cast<int>(midi["tpq"]), 960);
        EXPECT_EQ(static_cast<int>(midi["tracks"]), 2);
        EXPECT_TRUE(midi["texts"][0].toString().contains("ryvbeat, engine 3.1.8.211"));
        const auto* notes = midi["notes"].getArray();
        ASSERT_EQ(static_cast<size_t>(notes->size()), beats.size());
        double dFirstDownbeat = -1.0;
        for (size_t k = 0; k < beats.size(); ++k)
        {
            const auto& note = notes->getReference(int(k));
            EXPECT_NEAR(static_cast<double>(note[0]), beats[k].timeInS, kBeatTolerance) << "beat " << k;
            EXPECT_EQ(static_cast<int>(note[1]), beats[k].beatInBar == 1 ? 76 : 77) << "beat " << k;
            if (dFirstDownbeat < 0.0 && beats[k].beatInBar == 1)
                dFirstDownbeat = beats[k].timeInS;
        }
        // The meter starts at the first downbeat; what comes before is an anacrusis bar from 0.
        const auto* signatures = midi["signatures"].getArray();
        ASSERT_NE(signatures, nullptr);
        ASSERT_GE(signatures->size(), 1);
        const auto& meter = signatures->getReference(signatures->size() - 1);
        EXPECT_EQ(static_cast<int>(meter[1]), piece.iBeatsPerBar);
        EXPECT_EQ(static_cast<int>(meter[2]), piece.iNoteValue);
        EXPECT_NEAR(static_cast<double>(meter[0]), dFirstDownbeat, kBeatTolerance);
        if (signatures->size() == 2)
        {
            EXPECT_EQ(static_cast<double>(signatures->getReference(0)[0]), 0.0);
        }
        // The straight list is one constant tempo (after the lead-in).
        if (piece.result.list == ryvbeat::BeatListChoice::straight)
        {
            EXPECT_LE(static_cast<int>(midi["tempos"]), 2);
        }
    }
}

TEST_F(ExportRoundTrip, RekordboxMarkersLandOnBeatsAndCountTheBar)
{
    const auto all = pieces();
    std::vector<const ryvbeat::AnalysisResult*> results;
    // Names that must be escaped in a URI and in XML.
    const std::vector<std::string> locations = {"/music/Step & Fetch.wav", "/music/w\xc3\xa4ltz #1.wav",
                                                "/music/7 over 8 <live>.wav"};
    for (const auto& piece : all)
        results.push_back(&piece.result);
    const auto xml =
        readBack("rekordbox", write("collection.xml", ryvbeat::rekordboxCollection(results, locations)));
    EXPECT_EQ(xml["root"].toString(), "DJ_PLAYLISTS");
    ASSERT_EQ(static_cast<int>(xml["entries"]), 3);
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(all[i].what);
        const auto& track = xml["tracks"][int(i)];
        EXPECT_EQ(track["location"].toString().toStdString(), "file://localhost" + locations[i]);
        EXPECT_TRUE(track["comments"].toString().contains("3.1.8.211"));
        const auto beats = ryvbeat::exportBeats(all[i].result);
        const auto* tempos = track["tempos"].getArray();
        ASSERT_NE(tempos, nullptr);
        ASSERT_GE(tempos->size(), 1);
        const std::string metro =
            std::to_string(all[i].iBeatsPerBar) + "/" + std::to_string(all[i].iNoteValue);
        size_t k = 0;
        for (const auto& marker : *tempos)
        {
            // Each marker sits on a beat, and Battito is that beat's place in the bar.
            while (k < beats.size() && beats[k].timeInS < static_cast<double>(marker[0]) - kBeatTolerance)
                ++k;
            ASSERT_LT(k, beats.size());
            EXPECT_NEAR(static_cast<double>(marker[0]), beats[k].timeInS, kBeatTolerance);
            EXPECT_EQ(marker[2].toString().toStdString(), metro);
            EXPECT_EQ(static_cast<int>(marker[3]), beats[k].beatInBar);
        }
        if (all[i].result.list == ryvbeat::BeatListChoice::straight)
        {
            EXPECT_EQ(tempos->size(), 1) << "a constant grid";
            EXPECT_NEAR(static_cast<double>(tempos->getReference(0)[1]), 336.0, 0.01);
        }
    }
    // The accelerando changes tempo on every beat: Battito cycles 1, 2, 3.
    const auto* waltz = xml["tracks"][1]["tempos"].getArray();
    ASSERT_GT(waltz->size(), 6);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(static_cast<int>(waltz->getReference(m)[3]), m % 3 + 1);
    // The step: 120 BPM, then a marker where 90 BPM begins.
    const auto* step = xml["tracks"][0]["tempos"].getArray();
    ASSERT_EQ(step->size(), 2);
    EXPECT_NEAR(static_cast<double>(step->getReference(0)[1]), 120.0, 0.01);
    EXPECT_NEAR(static_cast<double>(step->getReference(1)[1]), 90.0, 0.01);
}

TEST_F(ExportRoundTrip, LabelsAndBeatsParseBackToTheSameBeats)
{
    for (const auto& piece : pieces())
    {
        SCOPED_TRACE(piece.what);
        const auto beats = ryvbeat::exportBeats(piece.result);
        const auto labels = lines(ryvbeat::audacityLabels(piece.result));
        const auto plain = lines(ryvbeat::beatsFileText(piece.result));
        ASSERT_EQ(labels.size(), beats.size());
        ASSERT_EQ(plain.size(), beats.size());
        int iBar = 0;
        for (size_t k = 0; k < beats.size(); ++k)
        {
            juce::StringArray cells;
            cells.addTokens(juce::String(labels[k]), "\t", "");
            ASSERT_EQ(cells.size(), 3) << labels[k];
            EXPECT_NEAR(cells[0].getDoubleValue(), beats[k].timeInS, 1e-6);
            EXPECT_EQ(cells[0], cells[1]);
            const bool bDownbeat = beats[k].beatInBar == 1;
            EXPECT_EQ(cells[2], bDownbeat ? "bar " + juce::String(++iBar) : juce::String(beats[k].beatInBar));

            juce::StringArray columns;
            columns.addTokens(juce::String(plain[k]), "\t", "");
            ASSERT_EQ(columns.size(), 2) << plain[k];
            EXPECT_NEAR(columns[0].getDoubleValue(), beats[k].timeInS, 1e-6);
            EXPECT_EQ(columns[1].getIntValue(), beats[k].beatInBar);
        }
    }
}

TEST_F(ExportRoundTrip, ExportCommandWritesWhatTheAnalysisFound)
{
    const auto name = song("a song & more.wav");
    const auto analysis = parseJson(run({"analyze", name, "--format", "jsonl"}).out);
    const auto* beats = analysis["beats"].getArray();
    ASSERT_NE(beats, nullptr);
    ASSERT_GT(beats->size(), 10);

    const auto midi = run({"export", name, "--to", "midi", "--with-clicks", "-q"});
    ASSERT_EQ(midi.exitCode, 0) << midi.err;
    const auto read = readBack("midi", m_dir.getChildFile("a song & more.mid"));
    ASSERT_EQ(read["notes"].size(), beats->size());
    for (int k = 0; k < beats->size(); ++k)
        EXPECT_NEAR(static_cast<double>(read["notes"][k][0]), static_cast<double>(beats->getReference(k)),
                    kBeatTolerance);

    for (const std::string kind : {"labels", "beats"})
    {
        SCOPED_TRACE(kind);
        ASSERT_EQ(run({"export", name, "-t", kind, "-o", "out", "-q"}).exitCode, 0);
        const auto rows = lines(m_dir.getChildFile("out").loadFileAsString().toStdString());
        ASSERT_EQ(rows.size(), static_cast<size_t>(beats->size()));
        for (int k = 0; k < beats->size(); ++k)
            EXPECT_NEAR(juce::String(rows[size_t(k)]).getDoubleValue(),
                        static_cast<double>(beats->getReference(k)), 1e-6);
    }

    // Standard input in, standard output out: the same beats as analyze lists.
    ProgramStreams fromFile;
    fromFile.stdinPath = m_dir.getChildFile(name).getFullPathName().toStdString();
    const auto piped = run({"export", "-", "-t", "beats", "-o", "-", "-q"}, fromFile);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, run({"analyze", name, "-f", "beats", "-q"}).out);

    // A collection of two files, one of which fails: the other is exported, the run fails.
    ASSERT_TRUE(m_dir.getChildFile("mix").createDirectory().wasOk());
    const auto rekordbox = run({"export", name, "missing.wav", "-t", "rekordbox", "-o", "mix"});
    EXPECT_EQ(rekordbox.exitCode, 1);
    EXPECT_NE(rekordbox.err.find("missing.wav: File not found."), std::string::npos) << rekordbox.err;
    const auto xml = readBack("rekordbox", m_dir.getChildFile("mix/rekordbox.xml"));
    ASSERT_EQ(static_cast<int>(xml["entries"]), 1);
    EXPECT_EQ(xml["tracks"][0]["location"].toString(),
              "file://localhost" + m_dir.getChildFile(name).getFullPathName());
    const auto* markers = xml["tracks"][0]["tempos"].getArray();
    ASSERT_EQ(markers->size(), 1) << "the straight list by default: a constant grid";

    // Usage mistakes before any analysis: one output name for several exports, or an input.
    EXPECT_EQ(run({"export", name, name, "-t", "midi", "-o", "one.mid"}).exitCode, 2);
    EXPECT_EQ(run({"export", name, "-t", "beats", "-o", name}).exitCode, 2);
    EXPECT_EQ(run({"export", "-", "-t", "beats"}).exitCode, 2);
}
} // namespace
