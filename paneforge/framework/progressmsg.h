// CMsgSetProgressBar: a progress request of a desktop carried to the
// user-interface thread, where it sets the desktop's bar.
#pragma once

#include "basecraft/messages.h"
#include "platform/cstring.h"

class CUIDeskTop;

class CMsgSetProgressBar : public CGMsgBase {
public:
    CMsgSetProgressBar(CUIDeskTop* desktop, int lower, int upper, CString text)
        : m_desktop(desktop), m_lower(lower), m_upper(upper), m_text(std::move(text)) {}
    // Sets the bar; the message stays its sender's.
    void Send() override;

private:
    CUIDeskTop* m_desktop;
    int m_lower;
    int m_upper;
    CString m_text;
};
