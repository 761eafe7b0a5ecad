// CLVTabViewCmdWindow: the window/level command the tool tabs hand to the
// viewport. Unlike the plain window command it keeps the window it
// replaces, so that the viewing area's undo gives that window back (one
// step, as every undoable view command).
#pragma once

#include "paneforge/viewing/viewcmds.h"

class CLVTabViewCmdWindow : public CUIViewCmdWindow {
public:
    CLVTabViewCmdWindow(const CDWindowLevel& level, bool first, CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    CDWindowLevel m_saved;
    CDWindowLevel m_savedBlend;
    bool m_hadBlend = false;
};
