// CGClipboard: puts a block of memory on the clipboard in a given format
// (Open, AllocMemory and fill it, CopyTo, Close). The clipboard behind it
// is a replaceable backend; without one installed it is the desktop's
// while a window toolkit is installed (other programs read what is put
// there), else a clipboard inside the process. Global memory handles
// (GlobalAlloc and its kin) carry the data.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <string>

class CWnd;
using HGLOBAL = void*;

namespace NGClipboard {

inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;

// Memory blocks behind handles; failures leave the last error set.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
void* GlobalLock(HGLOBAL memory);
// False once the block is no longer locked.
bool GlobalUnlock(HGLOBAL memory);
// Null when freed; the handle itself when it was not a block.
HGLOBAL GlobalFree(HGLOBAL memory);
std::size_t GlobalSize(HGLOBAL memory);
bool IsGlobalMemory(HGLOBAL memory);

// What a clipboard must do; each call leaves the last error set on failure.
class IBackend {
public:
    virtual ~IBackend() = default;
    virtual bool Open(CWnd* owner) = 0;
    virtual bool Close() = 0;
    virtual bool Empty() = 0;
    // On success the clipboard owns the memory and frees it when emptied.
    virtual bool SetData(UINT format, HGLOBAL memory) = 0;
};

// Installs a backend (null: the default above); returns the one before.
// The backend must outlive its use.
IBackend* SetBackend(IBackend* backend);
// The desktop's clipboard through the window toolkit; opening it fails
// without one.
IBackend* DesktopClipboard();
// The data of a format on the clipboard inside the process.
bool GetProcessClipboardData(UINT format, std::string* bytes);

} // namespace NGClipboard

class CGClipboard {
public:
    CGClipboard() = default;
    CGClipboard(const CGClipboard&) = delete;
    CGClipboard& operator=(const CGClipboard&) = delete;
    ~CGClipboard();

    bool Open(CWnd* owner);
    // A new block of that size held to be placed; locked, for filling.
    void* AllocMemory(unsigned int bytes);
    // Holds a global memory handle that the caller allocated.
    void SetMemory(void* handle);
    bool Empty();
    // Places the held memory; the clipboard then owns it.
    bool CopyTo(unsigned int format);
    // Reading from the clipboard is not offered.
    bool PasteFrom(unsigned int format);
    // Closes the clipboard and frees memory still held. Always true.
    bool Close();

private:
    HGLOBAL m_hMemory = nullptr;
    bool m_bOpen = false;
    bool m_bGlobal = false;
};
