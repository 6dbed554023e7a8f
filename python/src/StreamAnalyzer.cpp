/*
 * Cuts audio that arrives in pushes of any length and any strided layout into blocks of kBlockSize
 * frames per channel, and feeds those blocks to the engine driver. A carry buffer per channel
 * holds a partial block between pushes. The same buffer is where a block is converted when it
 * cannot be read in place. The expected order is construction (which starts the driver), any
 * number of push calls, then finish, which feeds the last partial block and ends the driver.
 */
#include "StreamAnalyzer.h"

#include <algorithm>
#include <cstring>

namespace ryvbeat_py
{
namespace
{
float sampleAt(const SampleView& view, int64_t iFrame, int iChannel) noexcept
{
    // Strides are in bytes, so the address is computed on std::byte; memcpy reads the value
    // without depending on its alignment.
    const std::byte* p = view.base + iFrame * view.frameStride + iChannel * view.channelStride;
    switch (view.type)
    {
    case SampleView::Type::float64:
    {
        double d;
        std::memcpy(&d, p, sizeof(d));
        return static_cast<float>(d);
    }
    // With this scale -32768 becomes -1.0 and 16384 becomes 0.5.
    case SampleView::Type::int16:
    {
        int16_t i;
        std::memcpy(&i, p, sizeof(i));
        // The scale of the analyser's 16-bit PCM readers, so an int16 array
        // gives the same samples as the WAV file it came from.
        return static_cast<float>(i) * (1.f / 32768.f);
    }
    case SampleView::Type::float32:
        break;
    }
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

/** The frames of each channel lie next to each other as float32: the engine can read them in place. */
bool readableInPlace(const SampleView& view) noexcept
{
    // Each channel must be one contiguous run of aligned floats, as in a Fortran-ordered (frames,
    // channels) float32 array; a C-ordered stereo array has frame stride 8 and is copied instead.
    return view.type == SampleView::Type::float32 && view.frameStride == std::ptrdiff_t(sizeof(float)) &&
           reinterpret_cast<uintptr_t>(view.base) % alignof(float) == 0 &&
           (view.channels == 1 || view.channelStride % std::ptrdiff_t(sizeof(float)) == 0);
}
} // namespace

CStreamAnalyzer::CStreamAnalyzer(int iSampleRate, int iNumChannels, const stEngineSettings& settings)
    : m_iSampleRate(iSampleRate), m_iNumChannels(iNumChannels)
{
    m_driver.start(iSampleRate, iNumChannels, settings);
    // If the driver did not start, the buffers stay empty; push and finish check started() first
    // and never touch them.
    if (!started())
        return;
    m_carry.assign(size_t(iNumChannels), std::vector<float>(size_t(kBlockSize), 0.f));
    m_apfChannels.assign(size_t(iNumChannels), nullptr);
}

void CStreamAnalyzer::feedBlock(float** ppfChannels, int iNumFrames) noexcept
{
    m_driver.feed(ppfChannels, iNumFrames);
}

// Appends at m_iCarryFill and converts to float; callers keep m_iCarryFill + iNumFrames within
// kBlockSize.
void CStreamAnalyzer::takeIntoCarry(const SampleView& view, int64_t iFrom, int iNumFrames) noexcept
{
    for (int c = 0; c < m_iNumChannels; ++c)
    {
        float* pfDest = m_carry[size_t(c)].data() + m_iCarryFill;
        for (int i = 0; i < iNumFrames; ++i)
            pfDest[i] = sampleAt(view, iFrom + i, c);
    }
    m_iCarryFill += iNumFrames;
}

void CStreamAnalyzer::push(const SampleView& view) noexcept
{
    if (!started() || m_bFinished || view.frames <= 0 || view.channels != m_iNumChannels)
        return;
    // Counted on entry, so frames still waiting in the carry are already included.
    m_iFramesPushed += view.frames;
    int64_t iPos = 0;
    if (m_iCarryFill > 0)
    {
        // First completes a partly filled carry: with 100 frames in it, kBlockSize - 100 frames
        // are taken, or fewer if the push is shorter, and in that case nothing is fed yet.
        const int iTake = int(std::min<int64_t>(kBlockSize - m_iCarryFill, view.frames));
        takeIntoCarry(view, 0, iTake);
        iPos = iTake;
        if (m_iCarryFill < kBlockSize)
            return;
        for (int c = 0; c < m_iNumChannels; ++c)
            m_apfChannels[size_t(c)] = m_carry[size_t(c)].data();
        feedBlock(m_apfChannels.data(), kBlockSize);
        m_iCarryFill = 0;
    }
    // From here on the carry is empty, so whole blocks come straight from the view, and only a
    // tail shorter than kBlockSize is left for the next push.
    const bool bInPlace = readableInPlace(view);
    for (; view.frames - iPos >= kBlockSize; iPos += kBlockSize)
    {
        if (bInPlace)
        {
            // The engine only reads its input, so the caller's memory is handed over as it is.
            for (int c = 0; c < m_iNumChannels; ++c)
                m_apfChannels[size_t(c)] = const_cast<float*>(reinterpret_cast<const float*>(
                    view.base + iPos * view.frameStride + c * view.channelStride));
        }
        else
        {
            // Converts through the empty carry and resets the fill at once, since the block is fed
            // right away.
            takeIntoCarry(view, iPos, kBlockSize);
            m_iCarryFill = 0;
            for (int c = 0; c < m_iNumChannels; ++c)
                m_apfChannels[size_t(c)] = m_carry[size_t(c)].data();
        }
        feedBlock(m_apfChannels.data(), kBlockSize);
    }
    if (iPos < view.frames)
        takeIntoCarry(view, iPos, int(view.frames - iPos));
}

void CStreamAnalyzer::finish()
{
    // m_bFinished is set even when the engine never started, so later pushes are ignored and a
    // second finish does nothing.
    if (m_bFinished)
        return;
    m_bFinished = true;
    if (!started())
        return;
    if (m_iCarryFill > 0)
    {
        for (int c = 0; c < m_iNumChannels; ++c)
            m_apfChannels[size_t(c)] = m_carry[size_t(c)].data();
        // The last block is fed with its real length, shorter than kBlockSize; the unused tail of
        // the carry is not passed on.
        feedBlock(m_apfChannels.data(), m_iCarryFill);
        m_iCarryFill = 0;
    }
    m_driver.finish();
    m_driver.releaseEngine();
}
} // namespace ryvbeat_py
