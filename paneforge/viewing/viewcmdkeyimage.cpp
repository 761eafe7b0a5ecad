/*
 * Execute and Undo run the same toggle through the viewing area; both return false when the area
 * or the image is null.
 */
#include "paneforge/viewing/viewcmdkeyimage.h"

#include "paneforge/viewing/viewingarea.h"

CUIViewCmdKeyImage::CUIViewCmdKeyImage(CUIViewingArea* area, CDImage* image, int frame)
    : CUIViewCmdBase(1), m_area(area), m_image(image), m_frame(frame) {}

bool CUIViewCmdKeyImage::Toggle() { return m_area && m_image && m_area->ToggleKeyFrame(m_image, m_frame); }

bool CUIViewCmdKeyImage::Execute() { return Toggle(); }

bool CUIViewCmdKeyImage::Undo() { return m_undoMode == 1 && Toggle(); }
