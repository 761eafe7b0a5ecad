/*
 * Keeps an optical drive's tray locked for as long as the object lives and runs a callback when an
 * eject is requested on that drive. Create turns a path into a device node, opens and locks it,
 * and subscribes to device changes last. Separate flags record the lock, the monitor and the
 * subscription, so the destructor undoes just the steps that succeeded. OnNotify matches messages
 * against the node that Open stored.
 */
#include "lumivue/cdromhandler.h"

#include "basecraft/devicewatch.h"
#include "basecraft/eventlog.h"
#include "lumivue/lumivueres.h"
#include "platform/devicemonitor.h"
#include "platform/opticaldrive.h"
#include "widgetry/messageboxes.h"

#include <cstring>

namespace {

constexpr unsigned int kInformationIcon = 0x40;
// The data word of an eject request: its header is of the handle kind.
constexpr unsigned long kDeviceTypeHandle = 6;

} // namespace

CCDRomHandler::CCDRomHandler(EjectNotice notice) : m_notice(std::move(notice)) {}

std::unique_ptr<CCDRomHandler> CCDRomHandler::Create(const CString& drive, CWnd* window) {
    // The callback keeps the bare window pointer, so the window must outlive the handler.
    return Create(
        drive, [window] { NUIWndUtils::MessageBoxW(IDS_CDROM_LOCKED, IDS_CDROM_CAPTION, kInformationIcon, window); });
}

std::unique_ptr<CCDRomHandler> CCDRomHandler::Create(const CString& drive, EjectNotice notice) {
    std::unique_ptr<CCDRomHandler> handler(new CCDRomHandler(std::move(notice)));
    if (!handler->Open(drive) || !handler->Lock(true)) return nullptr;
    // Without the device monitor the lock still holds; only the notice is missed.
    handler->m_watching = NGDeviceWatch::Acquire();
    TMsgSync<CGMsgDeviceChange>::AttachObserver(handler.get());
    handler->m_observing = true;
    return handler;
}

CCDRomHandler::~CCDRomHandler() {
    // Detached first, so that no notice arrives while the rest is undone. The drive itself is
    // closed later, with the members, so Lock can still use it.
    if (m_observing) TMsgSync<CGMsgDeviceChange>::DetachObserver(this);
    if (m_watching) NGDeviceWatch::Release();
    if (m_locked) Lock(false);
}

bool CCDRomHandler::Open(const CString& drive) {
    const std::string text = drive.ToUtf8();
    // rfind with position 0 tests for a prefix: "/dev/sr0" is used as it is, other text is looked
    // up as a mount point.
    const std::string device = text.rfind("/dev/", 0) == 0 ? text : NPlat::OpticalDriveAt(text);
    if (device.empty()) {
        // This lookup serves just to choose the message; Open fails either way.
        const std::string mounted = NPlat::MountSourceOf(text);
        if (mounted.empty())
            NGEventLog::Log(NGEventLog::Error, -1, NGEventLog::CMessage(L"No drive is mounted at %1") << drive);
        else
            NGEventLog::Log(NGEventLog::Error, -1,
                            NGEventLog::CMessage(L"%1 is not on an optical drive: %2 is mounted there")
                                << drive << mounted);
        return false;
    }
    int error = 0;
    m_drive = NPlat::OpenOpticalDrive(device, &error);
    if (!m_drive) {
        NGEventLog::Log(NGEventLog::Error, -1,
                        NGEventLog::CMessage(L"The drive %1 cannot be opened (%2)")
                            << device << static_cast<const char*>(std::strerror(error)));
        return false;
    }
    m_device = CString::FromUtf8(device);
    return true;
}

bool CCDRomHandler::Lock(bool prevent) {
    if (!m_drive) return false;
    int error = 0;
    // On failure m_locked keeps its value, and a failed unlock is not logged.
    if (!m_drive->LockDoor(prevent, &error)) {
        if (prevent)
            NGEventLog::Log(NGEventLog::Error, -1,
                            NGEventLog::CMessage(L"The drive %1 cannot be locked (%2)")
                                << m_device << static_cast<const char*>(std::strerror(error)));
        return false;
    }
    m_locked = prevent;
    NGEventLog::Log(NGEventLog::Information, -1,
                    NGEventLog::CMessage(prevent ? L"The drive %1 is locked" : L"The drive %1 is unlocked")
                        << m_device);
    return true;
}

void CCDRomHandler::OnNotify(const CGMsgDeviceChange& message) {
    // The device is compared as text, so a message must spell the node just as Open stored it.
    if (message.GetEventType() != NPlat::CDeviceMonitor::devCustomEvent || message.GetData() != kDeviceTypeHandle ||
        message.GetDevice() != m_device)
        return;
    if (m_notice) m_notice();
}
