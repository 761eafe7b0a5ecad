// The view command that marks or unmarks a frame as a key image of its
// study; undone by toggling the same frame again.
#pragma once

#include "paneforge/viewing/viewcmd.h"

class CDImage;
class CUIViewingArea;

class CUIViewCmdKeyImage : public CUIViewCmdBase {
public:
    CUIViewCmdKeyImage(CUIViewingArea* area, CDImage* image, int frame);
    bool Execute() override;
    bool Undo() override;

private:
    bool Toggle();
    CUIViewingArea* m_area;
    CDImage* m_image;
    int m_frame;
};
