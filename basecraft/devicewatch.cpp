#include "basecraft/devicewatch.h"

#include "basecraft/appmessages.h"
#include "basecraft/eventlog.h"
#include "platform/devicemonitor.h"

#include <memory>
#include <mutex>

namespace {

constexpr unsigned long kDeviceTypeHandle = 6;

// Carries one change to the user-interface thread, where it is sent to the
// observers of CGMsgDeviceChange.
class CDeviceChangePost : public CGMsgBase {
public:
    CDeviceChangePost(unsigned event, CString device) : m_event(event), m_device(std::move(device)) {}
    void Send() override {
        std::unique_ptr<CDeviceChangePost> self(this);
        // An eject request names its drive's device node, as the system's
        // custom events carry a header of the handle kind.
        const unsigned long data = m_event == NPlat::CDeviceMonitor::devCustomEvent ? kDeviceTypeHandle : 0;
        (new CGMsgDeviceChange(m_event, m_device, data))->Send();
    }

private:
    unsigned m_event;
    CString m_device;
};

std::mutex s_watchLock;
int s_holders = 0;
std::unique_ptr<NPlat::CDeviceMonitor> s_monitor;

} // namespace

namespace NGDeviceWatch {

bool Acquire() {
    std::lock_guard guard(s_watchLock);
    if (s_holders++ > 0) return true;
    auto monitor = std::make_unique<NPlat::CDeviceMonitor>([](unsigned event, const std::string& device) {
        (new CDeviceChangePost(event, CString::FromUtf8(device)))->Post();
    });
    if (!monitor->Start()) {
        // Not held: the next holder tries again.
        --s_holders;
        NGEventLog::LogIf(NGEventLog::Warning, 10085, NGEventLog::CMessage(L"Device changes cannot be watched"));
        return false;
    }
    s_monitor = std::move(monitor);
    return true;
}

void Release() {
    std::unique_ptr<NPlat::CDeviceMonitor> stopping;
    {
        std::lock_guard guard(s_watchLock);
        if (s_holders == 0 || --s_holders > 0) return;
        stopping = std::move(s_monitor);
    }
}

} // namespace NGDeviceWatch
