// CUIAccelTranslator: lends a window the keyboard shortcuts of the frame it
// lives in. IAccelBase is what such a frame offers: its full table, or a
// copy without the arrow keys.
#pragma once

#include "platform/ui/uitypes.h"

class CWnd;

class IAccelBase {
public:
    // The frame's current table; it stays the frame's, and the frame may
    // replace (and destroy) it at any time.
    virtual HACCEL GetAccelTable(bool withoutArrowKeys) const = 0;

protected:
    ~IAccelBase() = default;
};

class CUIAccelTranslator {
public:
    CUIAccelTranslator() = default;
    virtual ~CUIAccelTranslator() = default;

    // Binds to the frame window's shortcuts (null, or a frame that is no
    // window: none). The frame is asked for its table at each key, so a
    // table it replaces is never used again, and a frame window that has
    // gone gives none.
    virtual void SetAccelTable(const IAccelBase* frame);

protected:
    // Binds the window to its frame's table when the window lives inside
    // its top-level frame (its nearest non-child ancestor is that frame).
    void InitAccelTable(CWnd* wnd);
    // True when the bound frame has a table and it translated the message for the window.
    bool TryAccelerator(CWnd* wnd, MSG* msg) const;
    // From the next key on, the frame's table without the arrow keys.
    void DisableArrowKeys(bool on) { m_bWithoutArrowKeys = on; }

private:
    // The bound frame's current table, or none.
    HACCEL FrameTable() const;

    // The frame's window, by handle: handles are not used again, so one
    // whose window went finds nothing.
    HWND m_hFrame = nullptr;
    bool m_bWithoutArrowKeys = false;
};
