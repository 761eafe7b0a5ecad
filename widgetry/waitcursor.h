// CUIWaitCursor: the wait cursor for as long as the object lives, while the
// user-interface thread waits for a server; the previous cursor comes back.
#pragma once

#include "platform/ui/input.h"

class CUIWaitCursor {
public:
    CUIWaitCursor() : m_previous(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~CUIWaitCursor() { SetCursor(m_previous); }
    CUIWaitCursor(const CUIWaitCursor&) = delete;
    CUIWaitCursor& operator=(const CUIWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};
