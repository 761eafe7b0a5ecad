// CUIAccelTranslator: lends a window the keyboard shortcuts of the frame it
// lives in. IAccelBase is what such a frame offers: its full table, or a
// copy without the arrow keys.
#pragma once

#include "platform/ui/uitypes.h"

class CWnd;

class IAccelBase {
public:
    virtual HACCEL GetAccelTable(bool withoutArrowKeys) const = 0;

protected:
    ~IAccelBase() = default;
};

class CUIAccelTranslator {
public:
    CUIAccelTranslator() = default;
    virtual ~CUIAccelTranslator() = default;

    // The frame's table (null frame: none). Frames call it again when the user changes the shortcuts.
    virtual void SetAccelTable(const IAccelBase* frame);

protected:
    // Binds the window to its frame's table when the window lives inside
    // its top-level frame (its nearest non-child ancestor is that frame).
    void InitAccelTable(CWnd* wnd);
    // True when a table is held and it translated the message for the window.
    bool TryAccelerator(CWnd* wnd, MSG* msg) const;
    // Takes effect at the next SetAccelTable.
    void DisableArrowKeys(bool on) { m_bWithoutArrowKeys = on; }

private:
    HACCEL m_hAccel = nullptr; // owned by the frame
    bool m_bWithoutArrowKeys = false;
};
