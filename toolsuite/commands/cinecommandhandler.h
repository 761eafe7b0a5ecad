// CUICineCommandHandler: the cine commands of one desktop (play, pause,
// direction, frame steps, series paging, the cine link). The desktop owns
// it as one of its command targets. It takes no command yet.
#pragma once

#include "platform/ui/cmdtarget.h"

class CLVDeskTop;

class CUICineCommandHandler : public CCmdTarget {
public:
    explicit CUICineCommandHandler(CLVDeskTop* desktop) : m_desktop(desktop) {}
    CLVDeskTop* GetDeskTop() const { return m_desktop; }

private:
    CLVDeskTop* m_desktop;
};
