#pragma once
#include "ControllableLib/ControllableAPI.h"

#include <atomic>

namespace kxoControllableLib
{
/** Keeps a replaced update strategy alive while an announcement on another
    thread may still be inside it.

    A value announces a change on whatever thread set it, the audio thread
    included, by reading its parameter's strategy and calling onValueChanged;
    meanwhile another thread (a suspender resuming, say) may install a new
    strategy. Announcements run inside an AnnouncementScope, a process-wide
    count of announcements in progress (two atomic operations, real-time safe).
    A replaced strategy is released at once when no announcement runs at the
    moment of its retirement; otherwise it waits until the type timers see no
    announcement in progress, and is then released on the message thread. An
    announcement that read the old strategy began before its replacement, so it
    has ended once the count was seen at zero after the replacement. */
class StrategyRetirement
{
public:
    class AnnouncementScope
    {
    public:
        AnnouncementScope() noexcept { s_iAnnouncements.fetch_add(1, std::memory_order_seq_cst); }
        ~AnnouncementScope() noexcept { s_iAnnouncements.fetch_sub(1, std::memory_order_release); }
        AnnouncementScope(const AnnouncementScope&) = delete;
        AnnouncementScope& operator=(const AnnouncementScope&) = delete;
    };

    /** Takes over one counted reference to @p strategy, which its parameter no
        longer uses, and releases it once that is safe. Not on the audio thread. */
    static void retire(kxoControllableAPI::ChangeListenerStrategy* strategy);
    /** Releases the retired strategies if no announcement runs now. Message
        thread (the type timers call it) or any thread outside the audio thread. */
    static void releaseRetired();
    /** Number of strategies waiting to be released (for tests). */
    static int getNumWaiting();

private:
    static std::atomic<int> s_iAnnouncements;
};
} // namespace kxoControllableLib
