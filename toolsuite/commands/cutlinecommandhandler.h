// CUICutlineCommandHandler: the cutline commands of one desktop (display
// mode and the cutline sets shown). The desktop owns it as one of its
// command targets. It takes no command yet.
#pragma once

#include "platform/ui/cmdtarget.h"

class CLVDeskTop;

class CUICutlineCommandHandler : public CCmdTarget {
public:
    explicit CUICutlineCommandHandler(CLVDeskTop* desktop) : m_desktop(desktop) {}
    CLVDeskTop* GetDeskTop() const { return m_desktop; }

private:
    CLVDeskTop* m_desktop;
};
