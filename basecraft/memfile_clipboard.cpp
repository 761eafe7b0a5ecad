#include "basecraft/memfile_clipboard.h"

#include "basecraft/eventlog.h"
#include "basecraft/sysutil.h"
#include "platform/lasterror.h"
#include "platform/desktopclipboard.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace NGClipboard {

namespace {

struct CBlock {
    std::size_t size = 0;
    int locks = 0;
    BYTE* data = nullptr;
};

std::mutex& BlocksMutex() {
    static std::mutex m;
    return m;
}

// The handles handed out; a handle is the block's own address.
std::set<CBlock*>& Blocks() {
    static auto* blocks = new std::set<CBlock*>; // outlives static destruction
    return *blocks;
}

CBlock* Find(HGLOBAL memory) {
    auto* b = static_cast<CBlock*>(memory);
    return Blocks().count(b) ? b : nullptr;
}

// A clipboard of one opener at a time; a step it refuses leaves the reason
// as the last error.
class COneOpener : public IBackend {
protected:
    bool MarkOpen() {
        if (m_open) {
            NPlat::SetLastError(EBUSY);
            return false;
        }
        m_open = true;
        return true;
    }
    bool MarkClosed() {
        if (!m_open) {
            NPlat::SetLastError(EPERM);
            return false;
        }
        m_open = false;
        return true;
    }
    bool IsOpenOrRefuse() const {
        if (!m_open) NPlat::SetLastError(EPERM);
        return m_open;
    }
    bool m_open = false;
};

// The clipboard inside the process: data by format.
class CProcessClipboard : public COneOpener {
public:
    bool Open(CWnd*) override {
        std::lock_guard lock(m_mutex);
        return MarkOpen();
    }
    bool Close() override {
        std::lock_guard lock(m_mutex);
        return MarkClosed();
    }
    bool Empty() override {
        std::lock_guard lock(m_mutex);
        if (!IsOpenOrRefuse()) return false;
        for (auto& [format, memory] : m_data) GlobalFree(memory);
        m_data.clear();
        return true;
    }
    bool SetData(UINT format, HGLOBAL memory) override {
        std::lock_guard lock(m_mutex);
        if (!IsOpenOrRefuse()) return false;
        if (!IsGlobalMemory(memory)) {
            NPlat::SetLastError(EINVAL);
            return false;
        }
        auto& slot = m_data[format];
        if (slot) GlobalFree(slot);
        slot = memory;
        return true;
    }
    bool Get(UINT format, std::string* bytes) {
        std::lock_guard lock(m_mutex);
        const auto it = m_data.find(format);
        if (it == m_data.end()) return false;
        std::lock_guard blocks(BlocksMutex());
        CBlock* b = Find(it->second);
        if (!b) return false;
        bytes->assign(reinterpret_cast<const char*>(b->data), b->size);
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<UINT, HGLOBAL> m_data;
};

// The desktop's clipboard: the data go to the window toolkit, which serves
// them to other programs (a device-independent bitmap as an image, text as
// text) and keeps its own copy.
class CDesktopClipboard final : public COneOpener {
public:
    bool Open(CWnd*) override {
        if (Runs()) return MarkOpen();
        NPlat::SetLastError(ENODEV);
        return false;
    }
    bool Close() override { return MarkClosed(); }
    // New data replaces what the desktop's clipboard holds.
    bool Empty() override { return IsOpenOrRefuse(); }
    bool SetData(UINT format, HGLOBAL memory) override {
        const bool runs = Runs();
        if (!IsOpenOrRefuse()) return false;
        if (!runs) {
            NPlat::SetLastError(EPERM);
            return false;
        }
        const void* data = GlobalLock(memory);
        if (!data) return false;
        const bool placed = NPlat::GetDesktopClipboard()->setData(format, data, GlobalSize(memory));
        GlobalUnlock(memory);
        if (!placed) {
            NPlat::SetLastError(EINVAL);
            return false;
        }
        // The toolkit took its copy: the block is the clipboard's to free.
        GlobalFree(memory);
        return true;
    }

    // The window layer, when the program has it, tells whether a toolkit runs.
    static bool Runs() {
        const NPlat::SDesktopClipboard* desktop = NPlat::GetDesktopClipboard();
        return desktop && desktop->available();
    }
};

CProcessClipboard& ProcessClipboard() {
    static auto* clipboard = new CProcessClipboard; // outlives static destruction
    return *clipboard;
}

std::atomic<IBackend*> g_backend{nullptr};

IBackend& Backend() {
    if (IBackend* b = g_backend.load()) return *b;
    return CDesktopClipboard::Runs() ? *DesktopClipboard() : ProcessClipboard();
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    auto* b = new (std::nothrow) CBlock;
    if (!b) {
        NPlat::SetLastError(ENOMEM);
        return nullptr;
    }
    b->size = bytes;
    b->data = static_cast<BYTE*>((flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                                         : std::malloc(bytes ? bytes : 1));
    if (!b->data) {
        delete b;
        NPlat::SetLastError(ENOMEM);
        return nullptr;
    }
    std::lock_guard lock(BlocksMutex());
    Blocks().insert(b);
    return b;
}

void* GlobalLock(HGLOBAL memory) {
    std::lock_guard lock(BlocksMutex());
    CBlock* b = Find(memory);
    if (!b) {
        NPlat::SetLastError(EINVAL);
        return nullptr;
    }
    ++b->locks;
    return b->data;
}

bool GlobalUnlock(HGLOBAL memory) {
    std::lock_guard lock(BlocksMutex());
    CBlock* b = Find(memory);
    if (!b || b->locks == 0) {
        NPlat::SetLastError(b ? 0 : EINVAL);
        return false;
    }
    return --b->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    std::lock_guard lock(BlocksMutex());
    CBlock* b = Find(memory);
    if (!b) {
        NPlat::SetLastError(EINVAL);
        return memory;
    }
    Blocks().erase(b);
    std::free(b->data);
    delete b;
    return nullptr;
}

std::size_t GlobalSize(HGLOBAL memory) {
    std::lock_guard lock(BlocksMutex());
    CBlock* b = Find(memory);
    return b ? b->size : 0;
}

bool IsGlobalMemory(HGLOBAL memory) {
    std::lock_guard lock(BlocksMutex());
    return Find(memory) != nullptr;
}

IBackend* SetBackend(IBackend* backend) { return g_backend.exchange(backend); }

IBackend* DesktopClipboard() {
    static auto* clipboard = new CDesktopClipboard; // outlives static destruction
    return clipboard;
}

bool GetProcessClipboardData(UINT format, std::string* bytes) { return ProcessClipboard().Get(format, bytes); }

} // namespace NGClipboard

using namespace NGClipboard;

namespace {

void LogFailure(int id, const wchar_t* format) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, id, NGEventLog::CMessage(format) << NGUtil::FormatLastError());
}

} // namespace

CGClipboard::~CGClipboard() { Close(); }

bool CGClipboard::Open(CWnd* owner) {
    if (!Backend().Open(owner)) {
        LogFailure(10528, L"Opening clipboard failed: %1");
        return false;
    }
    m_bOpen = true;
    return true;
}

void* CGClipboard::AllocMemory(unsigned int bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, bytes);
    if (!memory) {
        LogFailure(10532, L"Allocating clipboard data memory failed: %1");
        return nullptr;
    }
    if (m_hMemory && m_bGlobal) GlobalFree(m_hMemory);
    m_hMemory = memory;
    m_bGlobal = true;
    return GlobalLock(memory);
}

void CGClipboard::SetMemory(void* handle) {
    if (m_hMemory && m_bGlobal && m_hMemory != handle) GlobalFree(m_hMemory);
    m_hMemory = handle;
    m_bGlobal = IsGlobalMemory(handle);
}

bool CGClipboard::Empty() {
    if (!Backend().Empty()) {
        LogFailure(10530, L"Emptying clipboard failed: %1");
        return false;
    }
    return true;
}

bool CGClipboard::CopyTo(unsigned int format) {
    if (!Empty()) return false;
    // The memory is handed over unlocked.
    if (m_bGlobal)
        while (GlobalUnlock(m_hMemory)) {}
    if (!Backend().SetData(format, m_hMemory)) {
        LogFailure(10531, L"Setting clipboard data failed: %1");
        return false;
    }
    m_hMemory = nullptr;
    m_bGlobal = false;
    return true;
}

bool CGClipboard::PasteFrom(unsigned int) { return false; }

bool CGClipboard::Close() {
    if (m_bOpen) {
        if (!Backend().Close()) LogFailure(10529, L"Closing clipboard failed:%1");
        m_bOpen = false;
    }
    if (m_hMemory) {
        // Only global memory is ever held here; other handles have no
        // meaning on this platform and are left alone.
        if (m_bGlobal) {
            while (GlobalUnlock(m_hMemory)) {}
            GlobalFree(m_hMemory);
        }
        m_hMemory = nullptr;
        m_bGlobal = false;
    }
    return true;
}
