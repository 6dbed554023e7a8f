/*
 * Loads FFmpeg's three shared libraries at run time and fills a table of function pointers from
 * them, once per process. load() opens each library by the major version the program was compiled
 * against, then resolves every function named in RYV_FFMPEG_FUNCTIONS from its own library. Only
 * the first problem is kept as the sentence to show. loadedFfmpeg() holds the result in a
 * function-local static, so the work happens on the first call from any thread. Every later call
 * gets the same answer. loadFfmpeg() must have returned true before ffmpeg() is called.
 */
#include "FfmpegLibrary.h"

#include <cassert>

#include <dlfcn.h>

namespace ryvdecode
{
namespace
{
// Two levels are needed so that the version macro is expanded to its number before # turns it into
// a string; one level would give the macro's name.
#define RYV_STRINGIFY_(x) #x
#define RYV_STRINGIFY(x) RYV_STRINGIFY_(x)

// The major versions are the libraries' ABI; other majors are other programs' business.
constexpr const char* kAvutil = "libavutil.so." RYV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." RYV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." RYV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

struct LoadedFfmpeg
{
    FfmpegFunctions functions;
    bool bLoaded = false;
    std::string why;
};

// Returns null on failure. Only the first failure across all three libraries is written to why, so
// the message names the first library that could not be found. dlerror is read at once, before
// anything else can replace its text.
void* openLibrary(const char* pcName, std::string& why)
{
    void* pHandle = dlopen(pcName, RTLD_NOW | RTLD_LOCAL);
    if (pHandle == nullptr && why.empty())
    {
        const char* pcError = dlerror();
        why = std::string("Compressed audio formats need FFmpeg's libraries, and ") + pcName +
              " cannot be loaded" + (pcError != nullptr ? std::string(" (") + pcError + ")" : std::string()) +
              ".";
    }
    return pHandle;
}

// Skips a library that failed to open, so a missing library gives one message and not one per
// function. A null symbol is reported only if no earlier problem was recorded.
template <typename Function>
void resolve(void* pLibrary, const char* pcName, Function& function, std::string& why)
{
    if (pLibrary == nullptr)
        return;
    function = reinterpret_cast<Function>(dlsym(pLibrary, pcName));
    if (function == nullptr && why.empty())
        why = std::string("FFmpeg's libraries on this system lack ") + pcName +
              "; compressed audio cannot be read.";
}

// bLoaded is true exactly when no open and no lookup left a message. The handles are never passed
// to dlclose.
LoadedFfmpeg load()
{
    LoadedFfmpeg loaded;
    // The handles stay open for the life of the process: decoders may run until it ends.
    void* avutil = openLibrary(kAvutil, loaded.why);
    void* avcodec = openLibrary(kAvcodec, loaded.why);
    void* avformat = openLibrary(kAvformat, loaded.why);
#define RYV_FFMPEG_RESOLVE(library, function)                                                                \
    resolve(library, #function, loaded.functions.function, loaded.why);
    RYV_FFMPEG_FUNCTIONS(RYV_FFMPEG_RESOLVE)
#undef RYV_FFMPEG_RESOLVE
    loaded.bLoaded = loaded.why.empty();
    return loaded;
}

const LoadedFfmpeg& loadedFfmpeg()
{
    static const LoadedFfmpeg s_Loaded = load(); // thread-safe initialisation
    return s_Loaded;
}
} // namespace

// why is written only on failure; a success leaves the caller's string as it was.
bool loadFfmpeg(std::string& why)
{
    const LoadedFfmpeg& loaded = loadedFfmpeg();
    if (!loaded.bLoaded)
        why = loaded.why;
    return loaded.bLoaded;
}

// Callers must check loadFfmpeg first. In release builds the assert is gone, and an unloaded table
// holds null pointers.
const FfmpegFunctions& ffmpeg()
{
    assert(loadedFfmpeg().bLoaded);
    return loadedFfmpeg().functions;
}
} // namespace ryvdecode
