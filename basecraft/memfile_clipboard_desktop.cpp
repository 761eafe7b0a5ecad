// The desktop's clipboard as a backend of CGClipboard: the data go to the
// window toolkit, which serves them to other programs (a device-independent
// bitmap as an image, text as text).
#include "basecraft/memfile_clipboard.h"

#include "platform/lasterror.h"
#include "platform/ui/backend.h"

#include <cerrno>

namespace {

class CDesktopClipboard final : public NGClipboard::IBackend {
public:
    bool Open(CWnd*) override {
        if (!NUi::GetBackend()) {
            NPlat::SetLastError(ENODEV);
            return false;
        }
        if (m_open) {
            NPlat::SetLastError(EBUSY);
            return false;
        }
        m_open = true;
        return true;
    }
    bool Close() override {
        if (!m_open) {
            NPlat::SetLastError(EPERM);
            return false;
        }
        m_open = false;
        return true;
    }
    // New data replaces what the desktop's clipboard holds.
    bool Empty() override {
        if (m_open) return true;
        NPlat::SetLastError(EPERM);
        return false;
    }
    bool SetData(UINT format, HGLOBAL memory) override {
        NUi::IUiBackend* backend = NUi::GetBackend();
        if (!m_open || !backend) {
            NPlat::SetLastError(EPERM);
            return false;
        }
        const void* data = NGClipboard::GlobalLock(memory);
        if (!data) return false;
        const bool placed = backend->SetClipboardData(format, data, NGClipboard::GlobalSize(memory));
        NGClipboard::GlobalUnlock(memory);
        if (!placed) {
            NPlat::SetLastError(EINVAL);
            return false;
        }
        // The toolkit keeps its own copy; the block is the clipboard's to free.
        NGClipboard::GlobalFree(memory);
        return true;
    }

private:
    bool m_open = false;
};

} // namespace

namespace NGClipboard {

IBackend* DesktopClipboard() {
    static CDesktopClipboard s_clipboard;
    return &s_clipboard;
}

} // namespace NGClipboard
