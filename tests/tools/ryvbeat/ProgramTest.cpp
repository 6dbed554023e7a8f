// Runs the built ryvbeat program on generated audio files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

#include "ProgramFixture.h"

namespace
{
using namespace ryvtest;

/** What every successful analysis of the 120 BPM click track must show. */
void expectClickTrackResult(const juce::var& file)
{
    // Each field is checked against the generated song: 22050 Hz, one channel, 22 seconds.
    EXPECT_EQ(file["status"].toString(), "ok");
    EXPECT_TRUE(file["error"].isVoid());
    EXPECT_EQ(static_cast<int>(file["sample_rate"]), static_cast<int>(kRate));
    EXPECT_EQ(static_cast<int>(file["channels"]), 1);
    EXPECT_NEAR(static_cast<double>(file["duration_s"]), kSongSeconds, 1e-3);
    EXPECT_EQ(file["engine"].toString(), "v4"); // the analyser's default
    EXPECT_EQ(file["engine_version"].toString(), "3.1.8.211");
    // The engine may settle on the tempo or a metrical multiple of it.
    const double dTempo = file["tempo_bpm"];
    // The tempo counts as right at 120 BPM, 240 BPM or 60 BPM; 241 BPM gives a ratio of about
    // 2.008 and passes.
    const double dRatio = dTempo / kBpm;
    EXPECT_TRUE(std::abs(dRatio - 1.0) < 0.03 || std::abs(dRatio - 2.0) < 0.06 ||
                std::abs(dRatio - 0.5) < 0.02)
        << dTempo;
    // juce::String(dTempo, 1) keeps one decimal, so 120 gives "120.0 BPM".
    EXPECT_EQ(file["tempo_text"].toString(), juce::String(dTempo, 1) + " BPM");

    const int iSig = file["time_signature_index"];
    const auto sig = file["time_signature"];
    // An odd index is that many eighths and an even one half as many quarters: 3 gives "3/8", 8
    // gives "4/4".
    if (iSig > 0)
        EXPECT_EQ(sig.toString(), iSig % 2 ? juce::String(iSig) + "/8" : juce::String(iSig / 2) + "/4");
    else
        EXPECT_TRUE(sig.isVoid()) << "no bar, no signature";
    const int iFirst = file["first_downbeat"];

    const auto* marks = file["marks"].getArray();
    ASSERT_NE(marks, nullptr);
    // mark_count must equal the length of the marks array, and a 22 s song at 120 BPM must give
    // more than 20 marks.
    ASSERT_EQ(marks->size(), static_cast<int>(file["mark_count"]));
    ASSERT_GT(marks->size(), 20);
    int iPrevious = -1;
    for (int i = 0; i < marks->size(); ++i)
    {
        const auto& mark = marks->getReference(i);
        EXPECT_EQ(static_cast<int>(mark["index"]), i);
        const int iPos = mark["position"];
        // Mark positions must rise strictly, in samples, from the first mark on.
        EXPECT_GT(iPos, iPrevious);
        iPrevious = iPos;
        // time_s is the position over the rate: position 11025 is 0.5 s at 22050 Hz.
        EXPECT_NEAR(static_cast<double>(mark["time_s"]), iPos / kRate, 1e-6);
        // A mark is a downbeat exactly when its index modulo the signature equals first_downbeat,
        // and there are none without a signature.
        EXPECT_EQ(static_cast<bool>(mark["downbeat"]), iSig > 0 && i % iSig == iFirst) << i;
        // In n/4 the beats are every second mark, in the phase of the first downbeat.
        if (iSig > 0 && iSig % 2 == 0)
        {
            // Adding iSig before the second modulo keeps marks before the first downbeat in range:
            // i 0, iFirst 3, iSig 8 gives 5, an off-beat in beat 3.
            const int iInBar = ((i - iFirst) % iSig + iSig) % iSig;
            EXPECT_EQ(static_cast<bool>(mark["on_beat"]), iInBar % 2 == 0) << i;
            EXPECT_EQ(static_cast<int>(mark["beat_in_bar"]), iInBar / 2 + 1) << i;
        }
    }
    // The beats are the times of the on-beat marks.
    std::vector<double> onBeat;
    for (const auto& mark : *marks)
        if (static_cast<bool>(mark["on_beat"]))
            onBeat.push_back(mark["time_s"]);
    const auto* beats = file["beats"].getArray();
    ASSERT_NE(beats, nullptr);
    ASSERT_EQ(static_cast<size_t>(beats->size()), onBeat.size());
    EXPECT_EQ(static_cast<int>(file["beat_count"]), beats->size());
    for (size_t i = 0; i < onBeat.size(); ++i)
        EXPECT_EQ(static_cast<double>(beats->getReference(int(i))), onBeat[i]) << i;
}

TEST_F(RyvbeatProgram, JsonJsonlCsvAndTextAgree)
{
    const auto name = song("click.wav");
    // json wraps the per-file objects in a document with a format name and version; the other
    // formats are checked against its single file.
    const auto json = run({"analyze", name, "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto doc = parseJson(json.out);
    EXPECT_EQ(doc["format"].toString(), "ryvbeat-analysis");
    EXPECT_EQ(static_cast<int>(doc["format_version"]), 2);
    const auto* files = doc["files"].getArray();
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->size(), 1);
    const auto file = files->getReference(0);
    EXPECT_EQ(file["file"].toString(), "click.wav");
    expectClickTrackResult(file);

    const auto jsonl = run({"analyze", name, "--format=jsonl"});
    ASSERT_EQ(jsonl.exitCode, 0);
    const auto jsonlLines = lines(jsonl.out);
    ASSERT_EQ(jsonlLines.size(), 1u);
    // Both sides are serialised the same way, so the jsonl line must hold exactly the file object
    // from json.
    EXPECT_EQ(juce::JSON::toString(parseJson(jsonlLines[0]), true), juce::JSON::toString(file, true));

    const auto csv = run({"analyze", name, "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0);
    const auto csvLines = lines(csv.out);
    const auto* marks = file["marks"].getArray();
    ASSERT_EQ(csvLines.size(), static_cast<size_t>(marks->size()) + 1);
    // rfind with position 0 is a starts-with test on the CSV header.
    EXPECT_EQ(csvLines[0].rfind("file,status,message,", 0), 0u);
    for (size_t i = 1; i < csvLines.size(); ++i)
    {
        juce::StringArray cells;
        // The quote character keeps quoted commas inside one cell; each row has 23 cells, and
        // cells 16, 20, 21 and 22 carry position, downbeat, on-beat and beat in bar.
        cells.addTokens(juce::String(csvLines[i]), ",", "\"");
        ASSERT_EQ(cells.size(), 23) << csvLines[i];
        const auto& mark = marks->getReference(int(i) - 1);
        EXPECT_EQ(cells[16].getIntValue(), static_cast<int>(mark["position"]));
        EXPECT_EQ(cells[20] == "1", static_cast<bool>(mark["downbeat"]));
        EXPECT_EQ(cells[21] == "1", static_cast<bool>(mark["on_beat"]));
        EXPECT_EQ(cells[22], mark["beat_in_bar"].toString());
    }

    const auto text = run({"analyze", name});
    ASSERT_EQ(text.exitCode, 0);
    const std::string tempoLine = "  " + file["tempo_text"].toString().toStdString() + "\n";
    const std::string sigLine = "  Time signature: " + file["time_signature"].toString().toStdString() + "\n";
    // The text output must begin with the file name, then the tempo line, then the signature line,
    // in that order.
    EXPECT_EQ(text.out.rfind("click.wav\n" + tempoLine + sigLine, 0), 0u) << text.out;
    // The text shows where the first beats are.
    const auto* beats = file["beats"].getArray();
    ASSERT_NE(beats, nullptr);
    ASSERT_GT(beats->size(), 2);
    // The beats line gives the beat count and the first two beat times with three decimals each.
    const std::string beatsLine = "  " + std::to_string(beats->size()) + " beats at " +
                                  juce::String(static_cast<double>(beats->getReference(0)), 3).toStdString() +
                                  " " +
                                  juce::String(static_cast<double>(beats->getReference(1)), 3).toStdString();
    EXPECT_NE(text.out.find(beatsLine), std::string::npos) << text.out;
}

TEST_F(RyvbeatProgram, ReadsWavAiffFlacAndOgg)
{
    // song() picks the writer from the extension; .wav and .aiff go through writeAudioFile.
    const std::vector<std::string> names = {song("a.wav"), song("a.aiff"), song("a.flac"), song("a.ogg")};
    const auto result = run({"analyze", names[0], names[1], names[2], names[3], "--format", "jsonl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto rows = lines(result.out);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<juce::var> files;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        files.push_back(parseJson(rows[i]));
        EXPECT_EQ(files.back()["file"].toString().toStdString(), names[i]);
        EXPECT_EQ(files.back()["status"].toString(), "ok") << names[i];
        EXPECT_GT(static_cast<int>(files.back()["mark_count"]), 20) << names[i];
    }
    // The lossless formats carry the same samples, so the same beats.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(juce::JSON::toString(files[i]["marks"]), juce::JSON::toString(files[0]["marks"]))
            << names[i];
}

TEST_F(RyvbeatProgram, BatchGoesOnPastUnreadableFilesAndFailsAtTheEnd)
{
    const auto first = song("first.wav");
    m_dir.getChildFile("garbage.wav").replaceWithText("this is not audio");
    // A header claiming 3000 channels is a readable file whose layout must be refused.
    writeWavHeaderOnly(m_dir.getChildFile("wide.wav"), 3000);
    const auto last = song("last.wav", kSongSeconds, 100.0);
    // Even with two jobs, the five results must come out in the order of the arguments.
    const auto result = run({"analyze", first, "garbage.wav", "missing.wav", "wide.wav", last, "--jobs", "2",
                             "--format", "jsonl"});
    // Exit status 1 comes only after every file has been tried, as the two ok rows around the
    // failures show.
    EXPECT_EQ(result.exitCode, 1);
    const auto rows = lines(result.out);
    ASSERT_EQ(rows.size(), 5u) << result.out;
    const std::vector<std::pair<std::string, std::string>> expected = {{"first.wav", "ok"},
                                                                       {"garbage.wav", "error"},
                                                                       {"missing.wav", "error"},
                                                                       {"wide.wav", "error"},
                                                                       {"last.wav", "ok"}};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto file = parseJson(rows[i]);
        EXPECT_EQ(file["file"].toString().toStdString(), expected[i].first);
        EXPECT_EQ(file["status"].toString().toStdString(), expected[i].second);
    }
    EXPECT_EQ(parseJson(rows[1])["error"].toString(), "Unsupported file format!");
    EXPECT_EQ(parseJson(rows[2])["error"].toString(), "File not found.");
    EXPECT_EQ(parseJson(rows[3])["error"].toString(), "Unsupported sample layout: 3000 channels of 16 bits.");
    // The closing note on standard error counts the three failures.
    EXPECT_NE(result.err.find("3 failed"), std::string::npos) << result.err;
}

TEST_F(RyvbeatProgram, ShortFileCarriesTheApplicationsWarning)
{
    // An 8 s song is below the 20 s limit: status "warning", yet exit 0.
    const auto name = song("short.wav", 8.0);
    const auto result = run({"analyze", name, "--format", "jsonl"});
    EXPECT_EQ(result.exitCode, 0);
    const auto file = parseJson(result.out);
    EXPECT_EQ(file["status"].toString(), "warning");
    ASSERT_EQ(file["warnings"].size(), 1);
    EXPECT_EQ(file["warnings"][0].toString(), "Audio file must be longer than 20 seconds!");
}

TEST_F(RyvbeatProgram, CacheHitGivesTheSameResultForBothEngines)
{
    const auto name = song("cached.wav");
    for (const std::string engine : {"v3", "v0"})
    {
        SCOPED_TRACE(engine);
        const auto fresh = run({"analyze", name, "--engine", engine, "--format", "jsonl"});
        // The first run with --cache stores the entry and the second must hit it; the run without
        // --cache reports "off".
        const auto stored =
            run({"analyze", name, "--engine", engine, "--format", "jsonl", "--cache", "cache"});
        const auto hit = run({"analyze", name, "--engine", engine, "--format", "jsonl", "--cache", "cache"});
        ASSERT_EQ(fresh.exitCode, 0);
        ASSERT_EQ(stored.exitCode, 0);
        ASSERT_EQ(hit.exitCode, 0);
        const auto freshFile = parseJson(fresh.out), storedFile = parseJson(stored.out),
                   hitFile = parseJson(hit.out);
        EXPECT_EQ(freshFile["cache"].toString(), "off");
        EXPECT_EQ(storedFile["cache"].toString(), "stored");
        EXPECT_EQ(hitFile["cache"].toString(), "hit");
        EXPECT_GT(static_cast<int>(hitFile["mark_count"]), 0);
        // Apart from the cache field, stored and hit results must equal the fresh one for each
        // engine.
        EXPECT_EQ(withoutCacheField(storedFile), withoutCacheField(freshFile));
        EXPECT_EQ(withoutCacheField(hitFile), withoutCacheField(freshFile));
        EXPECT_NE(hit.err.find("1 of 1 from the cache"), std::string::npos) << hit.err;
        EXPECT_NE(hit.err.find("faster"), std::string::npos) << hit.err;
    }
}

TEST_F(RyvbeatProgram, DamagedOrForeignCacheEntriesAreIgnoredAndReplaced)
{
    const auto name = song("cached.wav");
    const auto fresh = run({"analyze", name, "--format", "jsonl"});
    ASSERT_EQ(run({"analyze", name, "--format", "jsonl", "--cache", "cache"}).exitCode, 0);
    // The non-recursive search must find exactly one .ryvcache file after a single stored run.
    const auto entries =
        m_dir.getChildFile("cache").findChildFiles(juce::File::findFiles, false, "*.ryvcache");
    ASSERT_EQ(entries.size(), 1);
    juce::MemoryBlock good;
    ASSERT_TRUE(entries[0].loadFileAsData(good));

    struct Damage
    {
        const char* what;
        std::function<void(juce::MemoryBlock&)> apply;
    };
    const std::vector<Damage> damages = {
        {"flipped onset byte", [](juce::MemoryBlock& b) { static_cast<char*>(b.getData())[200] ^= 0x10; }},
        {"truncated", [](juce::MemoryBlock& b) { b.setSize(b.getSize() / 2); }},
        {"header only", [](juce::MemoryBlock& b) { b.setSize(12); }},
        {"foreign", [](juce::MemoryBlock& b) { b.replaceAll("GIF89a-not-ours", 15); }},
        {"newer format", [](juce::MemoryBlock& b) { static_cast<char*>(b.getData())[8] = 99; }}};
    for (const auto& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        // Each damage starts from a copy of the good entry, so earlier damages don't build up.
        juce::MemoryBlock bad(good);
        damage.apply(bad);
        ASSERT_TRUE(entries[0].replaceWithData(bad.getData(), bad.getSize()));
        // Every damaged entry must be ignored with a note on standard error, recomputed and stored
        // again, with exit 0.
        const auto rerun = run({"analyze", name, "--format", "jsonl", "--cache", "cache"});
        EXPECT_EQ(rerun.exitCode, 0);
        EXPECT_NE(rerun.err.find("ignored cache entry"), std::string::npos) << rerun.err;
        const auto file = parseJson(rerun.out);
        EXPECT_EQ(file["cache"].toString(), "stored");
        EXPECT_EQ(withoutCacheField(file), withoutCacheField(parseJson(fresh.out)));
        // The recomputed entry replaced the damaged one (only its timing differs).
        juce::MemoryBlock rewritten;
        ASSERT_TRUE(entries[0].loadFileAsData(rewritten));
        // The rewritten entry must match the good one in size and in its first 96 bytes.
        EXPECT_EQ(rewritten.getSize(), good.getSize());
        EXPECT_EQ(std::memcmp(rewritten.getData(), good.getData(), 96), 0);
    }
}

TEST_F(RyvbeatProgram, StandardOutputHoldsOnlyJsonWhileDiagnosticsGoToStandardError)
{
    const auto name = song("long.wav", 40.0); // more than one 30 s meter segment
    const auto result = run({"analyze", name, "--engine", "v3", "--format", "json", "--verbose"});
    ASSERT_EQ(result.exitCode, 0);
    const auto doc = parseJson(result.out);
    EXPECT_EQ(doc["files"].size(), 1);
    // With --verbose the meter-estimate lines of version 3 ("... bpm) ...") go to standard error.
    EXPECT_NE(result.err.find(" bpm) ("), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find(" bpm) ("), std::string::npos);

    // Without it they go nowhere: only the closing note remains.
    const auto plain = run({"analyze", name, "--engine", "v3", "--format", "json"});
    // --verbose changes only standard error; the JSON on standard output stays byte for byte the
    // same.
    EXPECT_EQ(plain.out, result.out);
    EXPECT_EQ(plain.err.find(" bpm) ("), std::string::npos) << plain.err;
    // Without --verbose, standard error holds a single non-empty line.
    EXPECT_EQ(lines(plain.err).size(), 1u) << plain.err;

    const auto quiet = run({"analyze", name, "--engine", "v3", "--format", "json", "--quiet"});
    // --quiet removes even the closing note.
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, result.out);

    // With --output the JSON goes to the named file in the work folder and nothing reaches
    // standard output.
    const auto toFile = run({"analyze", name, "--engine", "v3", "--format", "json", "--output", "out.json"});
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(m_dir.getChildFile("out.json").loadFileAsString().toStdString(), result.out);
}

TEST_F(RyvbeatProgram, RenderPutsAClickOnEveryBeatMark)
{
    const auto name = song("music.wav");
    const auto analysis = run({"analyze", name, "--format", "jsonl"});
    ASSERT_EQ(analysis.exitCode, 0);
    const auto analysed = parseJson(analysis.out);
    // All marks, not just the on-beat ones, are passed on, so the render must click on every mark.
    const auto* beats = analysed["marks"].getArray();
    ASSERT_NE(beats, nullptr);
    ASSERT_GT(beats->size(), 20);

    // The render writes out.wav in the work folder, since relative paths are taken from there.
    const auto render = run({"render", name, "out.wav"});
    ASSERT_EQ(render.exitCode, 0) << render.err;

    expectClicksOnMarks(m_dir.getChildFile(name), m_dir.getChildFile("out.wav"), *beats);
}

TEST_F(RyvbeatProgram, TempoRangeMovesAHalvedTempoIntoIt)
{
    // 176 BPM clicks sit above the range version 3 reaches alone, as the expectations below show.
    const auto name = song("fast.wav", kSongSeconds, 176.0);
    const auto plain = run({"analyze", name, "--format", "jsonl", "--engine", "v3"});
    const auto hinted =
        run({"analyze", name, "--format", "jsonl", "--engine", "v3", "--min-bpm", "100", "--max-bpm", "200"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(hinted.exitCode, 0) << hinted.err;
    const double dPlain = parseJson(plain.out)["tempo_bpm"], dHinted = parseJson(hinted.out)["tempo_bpm"];
    // The measured tempos are printed so a run shows how close each one came.
    std::printf("176 BPM clicks, version 3: %.2f BPM without a hint, %.2f BPM with 100-200\n", dPlain,
                dHinted);
    EXPECT_NEAR(dPlain, 88.0, 2.0); // version 3 alone hears half the tempo
    EXPECT_NEAR(dHinted, 176.0, 3.0);
    // The analyser's default, version 4, hears the fast level by itself.
    const auto byDefault = run({"analyze", name, "--format", "jsonl"});
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    EXPECT_NEAR(static_cast<double>(parseJson(byDefault.out)["tempo_bpm"]), 176.0, 3.0);

    // The cache keeps the first pass, which the hint does not touch: a hit serves either way.
    ASSERT_EQ(run({"analyze", name, "--format", "jsonl", "--engine", "v3", "--cache", "cache"}).exitCode, 0);
    const auto hit = run({"analyze", name, "--format", "jsonl", "--engine", "v3", "--cache", "cache",
                          "--min-bpm", "100", "--max-bpm", "200"});
    ASSERT_EQ(hit.exitCode, 0) << hit.err;
    const auto hitFile = parseJson(hit.out);
    EXPECT_EQ(hitFile["cache"].toString(), "hit");
    // The hit with the hint must equal the fresh hinted run, so the range is applied to the cached
    // first pass.
    EXPECT_EQ(withoutCacheField(hitFile), withoutCacheField(parseJson(hinted.out)));
}

TEST_F(RyvbeatProgram, UsageMistakesExitWithStatusTwo)
{
    // Each mistake must exit 2 with nothing on standard output and a usage text on standard error:
    // no arguments, unknown commands, bad values, a range with only one end or with equal ends,
    // bounds the program refuses, a non-numeric bound and a range given to render.
    const std::vector<std::vector<std::string>> mistakes = {
        {},
        {"analyse"},
        {"analyze", "x.wav", "--format", "xml"},
        {"analyze", "x.wav", "--jobs", "0"},
        {"analyze", "x.wav", "--engine", "v2"},
        {"render", "only-one.wav"},
        {"render", "in.wav", "out.flac"},
        {"export", "x.wav"},
        {"export", "x.wav", "--to", "csv"},
        {"analyze", "x.wav", "--with-clicks"},
        {"analyze", "x.wav", "--quiet=yes"},
        {"analyze", "x.wav", "--min-bpm", "100"},
        {"analyze", "x.wav", "--max-bpm", "200"},
        {"analyze", "x.wav", "--min-bpm", "150", "--max-bpm", "150"},
        {"analyze", "x.wav", "--min-bpm", "20", "--max-bpm", "200"},
        {"export", "x.wav", "--to", "midi", "--min-bpm", "60", "--max-bpm", "301"},
        {"analyze", "x.wav", "--min-bpm", "fast", "--max-bpm", "200"},
        {"render", "x.wav", "o.wav", "--min-bpm", "60", "--max-bpm", "120"},
        {"frobnicate"}};
    for (const auto& args : mistakes)
    {
        const auto result = run(args);
        // The first argument names the failing case; the empty case prints nothing.
        EXPECT_EQ(result.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage:"), std::string::npos);
    }
    // --help is no mistake and exits 0.
    EXPECT_EQ(run({"--help"}).exitCode, 0);

    // Results or a render never overwrite an input.
    const auto name = song("keep.wav", 2.0);
    const auto before = m_dir.getChildFile(name).getSize();
    // Naming an input as the output is a usage mistake, and the unchanged size shows the file was
    // not rewritten.
    EXPECT_EQ(run({"analyze", name, "--output", name}).exitCode, 2);
    EXPECT_EQ(run({"render", name, name}).exitCode, 2);
    EXPECT_EQ(m_dir.getChildFile(name).getSize(), before);
}
} // namespace
