// The compiled part of the Python package `ryvbeat` (imported as ryvbeat._ryvbeat).
// It checks what Python hands it, releases the interpreter lock around all
// engine work and returns plain dictionaries of NumPy arrays; the friendly
// API, the exceptions and the warnings live in the pure-Python layer.
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "AnalysisCache.h"
#include "EngineDriver/BarPlace.h"
#include "EngineNames.h"
#include "FileAnalysis.h"
#include "ResultWriter.h"
#include "StreamAnalyzer.h"
#include "ryvBEAT/DiagnosticLines.h"
#include "sonicCL/text/ResultText.h"

namespace py = pybind11;
using namespace ryvbeat_py;

namespace
{
// Copies the names out in table order, so Python sees the default name first.
template <typename Entry>
std::vector<std::string> namesOf(const std::vector<Entry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.emplace_back(entry.name);
    return names;
}

// An unknown name raises ValueError listing what is accepted, e.g. unknown engine "v9" (choose
// from v3, v0, v4).
const EngineName& engineOrThrow(const std::string& name)
{
    if (const auto* engine = findEngine(name))
        return *engine;
    throw py::value_error("unknown engine \"" + name + "\" (choose from " + engineNameList() + ")");
}

const BeatListName& beatListOrThrow(const std::string& name)
{
    if (const auto* list = findBeatList(name))
        return *list;
    throw py::value_error("unknown beat list \"" + name + "\" (choose from " + beatListNameList() + ")");
}

// tempoRangeError returns empty text for a usable range and one sentence otherwise; that sentence
// becomes the ValueError message unchanged.
void checkTempoRange(float fMinBpm, float fMaxBpm)
{
    const auto why = CEngineDriver::tempoRangeError(fMinBpm, fMaxBpm);
    if (!why.empty())
        throw py::value_error(why);
}

/** The marks and their places in the bar, as NumPy arrays. */
template <typename Mark>
void addMarks(py::dict& out, const std::vector<Mark>& marks, int iTimeSignatureIdx, int iFirstDownbeat)
{
    // Builds six arrays of the same length n, one entry per mark, and stores them in out under
    // fixed keys; zero marks gives six empty arrays.
    const auto n = static_cast<py::ssize_t>(marks.size());
    py::array_t<int32_t> positions(n), beatInBar(n);
    py::array_t<float> bpm(n), probability(n);
    py::array_t<bool> downbeat(n), onBeat(n);
    auto* piPos = positions.mutable_data();
    auto* piBeat = beatInBar.mutable_data();
    auto* pfBpm = bpm.mutable_data();
    auto* pfProb = probability.mutable_data();
    auto* pbDown = downbeat.mutable_data();
    auto* pbOn = onBeat.mutable_data();
    for (py::ssize_t i = 0; i < n; ++i)
    {
        const auto& mark = marks[size_t(i)];
        const int iMark = static_cast<int>(i);
        // The place in the bar comes from the mark's index together with the signature index and
        // first downbeat, not from its sample position.
        const auto place = placeInBar(iMark, iTimeSignatureIdx, iFirstDownbeat);
        piPos[i] = mark.position;
        pfBpm[i] = mark.bpm;
        pfProb[i] = mark.probability;
        pbDown[i] = isDownbeat(iMark, iTimeSignatureIdx, iFirstDownbeat);
        pbOn[i] = place.onBeat;
        piBeat[i] = place.beatInBar;
    }
    out["positions"] = positions;
    out["bpm"] = bpm;
    out["probability"] = probability;
    out["downbeat"] = downbeat;
    out["on_beat"] = onBeat;
    out["beat_in_bar"] = beatInBar;
}

py::object signatureOrNone(int iTimeSignatureIdx)
{
    // formatSignature gives empty text when the index has no signature; Python then gets None
    // instead of an empty string.
    const auto text = EngineText::formatSignature(iTimeSignatureIdx);
    return text.empty() ? py::object(py::none()) : py::object(py::str(text));
}

// The dictionary for a stream result; fileResultDict uses the same keys for these fields and adds
// the file-level ones.
py::dict resultDict(const stEngineResults& results, const std::string& error)
{
    py::dict out;
    out["error"] = error;
    out["tempo"] = results.overallTempo;
    out["tempo_straight"] = results.overallTempoStraight;
    out["initial_tempo"] = results.initialTempo;
    out["time_signature_index"] = results.timeSignatureIdx;
    out["time_signature"] = signatureOrNone(results.timeSignatureIdx);
    out["first_downbeat"] = results.firstDownbeat;
    addMarks(out, results.beats, results.timeSignatureIdx, results.firstDownbeat);
    return out;
}

// computed is reported as "stored"; off, and any value not listed in the switch, fall through to
// "off".
const char* cacheUseText(ryvbeat::CacheUse use)
{
    switch (use)
    {
    case ryvbeat::CacheUse::hit:
        return "hit";
    case ryvbeat::CacheUse::computed:
        return "stored";
    case ryvbeat::CacheUse::notStored:
        return "not stored";
    case ryvbeat::CacheUse::off:
        break;
    }
    return "off";
}

py::dict fileResultDict(const ryvbeat::AnalysisResult& r)
{
    py::dict out;
    // File names are bytes to the system; undecodable ones come back with surrogate escapes,
    // as os.fsdecode gives them, so the name still opens the file.
    out["path"] = py::reinterpret_steal<py::str>(
        PyUnicode_DecodeFSDefaultAndSize(r.path.data(), static_cast<py::ssize_t>(r.path.size())));
    out["error"] = r.error;
    out["warnings"] = r.warnings;
    out["format"] = r.formatName;
    out["sample_rate"] = r.sampleRate;
    out["channels"] = r.channels;
    out["length_samples"] = r.lengthInSamples;
    out["engine"] = ryvbeat::toString(r.engine);
    out["engine_version"] = r.engineVersion;
    out["beat_list"] = ryvbeat::toString(r.list);
    out["tempo"] = r.tempo;
    out["tempo_straight"] = r.tempoStraight;
    out["initial_tempo"] = r.initialTempo;
    out["time_signature_index"] = r.timeSignatureIdx;
    out["time_signature"] = signatureOrNone(r.timeSignatureIdx);
    out["first_downbeat"] = r.firstDownbeat;
    addMarks(out, r.beats, r.timeSignatureIdx, r.firstDownbeat);
    out["cache"] = cacheUseText(r.cache);
    out["cache_warning"] = r.cacheWarning;
    out["analysis_seconds"] = r.analysisSeconds;
    // The whole result also as the JSON text from toJson, next to the separate fields.
    out["json"] = ryvbeat::toJson(r, false);
    return out;
}

// Only these three dtypes are accepted; any other raises TypeError naming the dtype, and no
// conversion is attempted.
SampleView::Type sampleTypeOrThrow(const py::array& samples)
{
    // Equivalent types, not identical dtype objects: a converted array has a dtype of its own.
    if (py::isinstance<py::array_t<float>>(samples))
        return SampleView::Type::float32;
    if (py::isinstance<py::array_t<double>>(samples))
        return SampleView::Type::float64;
    if (py::isinstance<py::array_t<int16_t>>(samples))
        return SampleView::Type::int16;
    throw py::type_error("samples must be float32, float64 or int16 in native byte order, not " +
                         py::str(static_cast<py::object>(samples.dtype())).cast<std::string>());
}

/** A Python-side analyser: the engine work of one stream, one call at a time. */
class PyStreamAnalyzer
{
public:
    // Checks run in the order engine, beat list, tempo range, channels, and each one throws before
    // the analyser exists, so a constructed object always owns a CStreamAnalyzer.
    PyStreamAnalyzer(int iSampleRate, int iChannels, const std::string& engine, const std::string& beatList,
                     float fMinBpm, float fMaxBpm)
    {
        stEngineSettings settings;
        settings.eVersion = engineOrThrow(engine).version;
        settings.eBeatList = beatListOrThrow(beatList).mode;
        checkTempoRange(fMinBpm, fMaxBpm);
        settings.fMinBpm = fMinBpm;
        settings.fMaxBpm = fMaxBpm;
        if (iChannels < 1)
            throw py::value_error("channels must be at least 1");
        // Whether the engine started is not checked here; Python reads that from started and
        // error.
        m_analyzer = std::make_unique<CStreamAnalyzer>(iSampleRate, iChannels, settings);
    }

    bool started() const { return m_analyzer->started(); }
    std::string errorText() const { return m_analyzer->errorText(); }
    int64_t framesPushed() const { return m_analyzer->framesPushed(); }
    bool finished() const { return m_analyzer->finished(); }

    // All checks read the NumPy array and run with the interpreter lock held; only the engine work
    // at the end runs without it.
    void push(const py::array& samples)
    {
        // A push after finish raises ValueError here, where CStreamAnalyzer::push on its own would
        // return without doing anything.
        if (m_analyzer->finished())
            throw py::value_error("the analysis is finished; make a new Analyzer for more audio");
        SampleView view;
        view.type = sampleTypeOrThrow(samples);
        if (samples.ndim() != 2)
            throw py::value_error("samples must have the shape (frames, channels)");
        if (samples.shape(1) != m_analyzer->channels())
            throw py::value_error("samples have " + std::to_string(samples.shape(1)) +
                                  " channels, the analyser " + std::to_string(m_analyzer->channels()));
        // Positions are 32-bit sample indices in the engine.
        if (m_analyzer->framesPushed() + samples.shape(0) >= std::numeric_limits<int32_t>::max())
            throw py::value_error("the audio is too long for the engine (2^31 frames or more)");
        view.base = static_cast<const std::byte*>(samples.data());
        view.frames = samples.shape(0);
        view.channels = static_cast<int>(samples.shape(1));
        // NumPy strides are in bytes and can describe any layout: a C-ordered float32 (frames, 2)
        // array has frame stride 8 and channel stride 4, and a Fortran-ordered one has 4 and 4 ×
        // frames.
        view.frameStride = samples.strides(0);
        view.channelStride = samples.strides(1);
        // The interpreter lock is released before the mutex is taken, so a thread waiting for
        // another push or finish does not stall other Python threads; the samples argument keeps
        // the array alive for the whole call.
        py::gil_scoped_release unlocked;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_analyzer->push(view);
    }

    // Can be called more than once: CStreamAnalyzer::finish returns early after the first call,
    // and the dictionary is built again from the same results.
    py::dict finish()
    {
        {
            py::gil_scoped_release unlocked;
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_analyzer->finish();
        }
        // Built after the inner scope has taken the interpreter lock back, because creating Python
        // objects needs it.
        auto out = resultDict(m_analyzer->results(), m_analyzer->errorText());
        out["sample_rate"] = m_analyzer->sampleRate();
        out["channels"] = m_analyzer->channels();
        // length_samples counts every frame pushed, including those of the last partial block.
        out["length_samples"] = m_analyzer->framesPushed();
        return out;
    }

private:
    std::unique_ptr<CStreamAnalyzer> m_analyzer;
    std::mutex m_mutex;
};

// Engine, beat list and tempo range are resolved before the cache or the file is touched, so bad
// arguments raise ValueError with no disk access.
py::dict analyzeFile(const std::string& path, const std::string& engine, const std::string& beatList,
                     float fMinBpm, float fMaxBpm, const std::string& cacheDir, const std::string& name)
{
    ryvbeat::AnalysisOptions options;
    options.engine = engineOrThrow(engine).choice;
    options.list = beatListOrThrow(beatList).choice;
    checkTempoRange(fMinBpm, fMaxBpm);
    options.minBpm = fMinBpm;
    options.maxBpm = fMaxBpm;
    std::unique_ptr<ryvbeat::AnalysisCache> cache;
    if (!cacheDir.empty())
    {
        // A relative cache_dir is resolved against the process's current working directory; an
        // empty cache_dir leaves options.cache null and the cache off.
        cache = std::make_unique<ryvbeat::AnalysisCache>(
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(cacheDir.c_str())));
        std::string why;
        if (!cache->prepare(why))
            throw py::value_error("cannot use the cache folder " + cacheDir + ": " + why);
        // options.cache is a plain pointer; cache lives until this function returns, so it
        // outlasts the analysis that uses it.
        options.cache = cache.get();
    }
    ryvbeat::AnalysisResult result;
    {
        py::gil_scoped_release unlocked;
        // The whole file read and analysis runs without the interpreter lock, as analyseAudioFile
        // requires.
        result = analyseAudioFile(path, options);
    }
    // A file opened by another path than the one the caller named (a cluster worker
    // opens absolute paths) is still reported under the caller's name.
    if (!name.empty())
        result.path = name;
    return fileResultDict(result);
}
} // namespace

// The diagnostic sink is cleared before anything else; then the functions, the constants and the
// StreamAnalyzer class are registered.
PYBIND11_MODULE(_ryvbeat, m)
{
    m.doc() = "Compiled core of the ryvbeat package; use the functions of ryvbeat itself.";
    // Standard output belongs to the interpreter and the caller's program, not to the engine's
    // diagnostic lines.
    CDiagnosticLines::SetSink(nullptr);
    m.def(
        "engines", [] { return namesOf(engineNames()); },
        "Names of the engines this build offers, the default first.");
    m.def(
        "beat_lists", [] { return namesOf(beatListNames()); }, "Names of the beat lists, the default first.");
    m.def("engine_version", &CEngineDriver::engineVersionText,
          "The engine's version text, as the analyser reports it.");
    m.def("format_tempo", &EngineText::formatTempo, "The tempo text: one decimal and \" BPM\".");
    m.def("tempo_range_error", &CEngineDriver::tempoRangeError, py::arg("min_bpm"), py::arg("max_bpm"),
          "Why a tempo range hint is refused, one sentence; empty when it is usable.");
    // These constants let the Python layer use the same block size, minimum length and too-short
    // text as the engine.
    m.attr("BLOCK_SIZE") = CStreamAnalyzer::kBlockSize;
    m.attr("MINIMUM_LENGTH_SECONDS") = ResultText::kMinimumLengthInSeconds;
    m.attr("TOO_SHORT_TEXT") = ResultText::kTooShort;

    py::class_<PyStreamAnalyzer>(m, "StreamAnalyzer")
        .def(py::init<int, int, const std::string&, const std::string&, float, float>(),
             py::arg("sample_rate"), py::arg("channels"), py::arg("engine"), py::arg("beat_list"),
             py::arg("min_bpm"), py::arg("max_bpm"))
        .def_property_readonly("started", &PyStreamAnalyzer::started)
        .def_property_readonly("finished", &PyStreamAnalyzer::finished)
        .def_property_readonly("error", &PyStreamAnalyzer::errorText)
        .def_property_readonly("frames_pushed", &PyStreamAnalyzer::framesPushed)
        .def("push", &PyStreamAnalyzer::push, py::arg("samples"))
        .def("finish", &PyStreamAnalyzer::finish);

    // name defaults to an empty string, which keeps the path exactly as the analyser reports it.
    m.def("analyze_file", &analyzeFile, py::arg("path"), py::arg("engine"), py::arg("beat_list"),
          py::arg("min_bpm"), py::arg("max_bpm"), py::arg("cache_dir"), py::arg("name") = std::string());
}
