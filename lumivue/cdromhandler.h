// CCDRomHandler: keeps the tray of the drive the program runs from locked
// for the whole run, tells the user when someone presses its eject button,
// and frees the tray when it goes.
#pragma once

#include "basecraft/appmessages.h"
#include "basecraft/messages.h"
#include "platform/cstring.h"

#include <functional>
#include <memory>

class CWnd;

namespace NPlat {
class COpticalDrive;
}

class CCDRomHandler final : public TIObserver<CGMsgDeviceChange> {
public:
    // What an eject request shows; the program's message box unless replaced.
    using EjectNotice = std::function<void()>;

    // drive: the medium's mount point (its device comes from the mount
    // table, and must be an optical drive) or the drive's device node
    // ("/dev/sr0"). None, logged, when nothing optical is mounted there or
    // the drive cannot be opened or locked.
    static std::unique_ptr<CCDRomHandler> Create(const CString& drive, CWnd* window);
    static std::unique_ptr<CCDRomHandler> Create(const CString& drive, EjectNotice notice);
    // Frees the tray and stops watching; failures are ignored.
    ~CCDRomHandler();
    CCDRomHandler(const CCDRomHandler&) = delete;
    CCDRomHandler& operator=(const CCDRomHandler&) = delete;

    bool Open(const CString& drive);
    bool Lock(bool prevent);
    // An eject request of this drive shows the notice; every other event is ignored.
    void OnNotify(const CGMsgDeviceChange& message) override;

    // The device node that was opened.
    const CString& GetDevice() const { return m_device; }

private:
    explicit CCDRomHandler(EjectNotice notice);

    EjectNotice m_notice;
    CString m_device;
    std::unique_ptr<NPlat::COpticalDrive> m_drive;
    bool m_locked = false;
    bool m_observing = false;
    bool m_watching = false;
};
