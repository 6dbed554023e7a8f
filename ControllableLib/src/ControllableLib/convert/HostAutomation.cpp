#include "ControllableLib/convert/HostAutomation.h"

#include <atomic>

namespace kxoControllableLib
{
namespace
{
// Set once at start-up on the message thread, read when a handle is created; atomic
// so that a handle created on another thread still sees it.
std::atomic<HostAutomation*> installedHostAutomation{nullptr};
} // namespace

void setHostAutomation(HostAutomation* hostAutomation) noexcept
{
    installedHostAutomation.store(hostAutomation);
}

HostAutomation* getHostAutomation() noexcept
{
    return installedHostAutomation.load();
}
} // namespace kxoControllableLib
