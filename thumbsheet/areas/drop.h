// CPIDropTarget: the thumbnail index as a drop target. It asks the host
// whether the dragged images may go into the series under the pointer,
// shows the insertion marker while they may, scrolls the view when the
// pointer nears its ends, and reports a drop with the image the dropped
// ones go in front of. The control registers it with its window and
// otherwise only forwards; the index itself moves nothing.
#pragma once

#include "platform/ui/dragdrop.h"

#include <string>

class CPIPictorial;

namespace NPIDrag {

// The index's drag format ("PictorialDragDrop"), shared by every index of
// every process by its name.
CLIPFORMAT Format();
// The dragged text: the format's bytes read as UTF-8 up to the first zero
// or to the end of what the drag holds, whichever comes first; empty when
// the drag does not offer the format.
CString ReadText(const COleDataObject& data);
// Drags the payload out of the window (its mouse capture let go first),
// modally, offering only to move: the effect the target chose.
DROPEFFECT DragOut(CWnd* source, const std::string& payload);

} // namespace NPIDrag

class CPIDropTarget : public COleDropTarget {
public:
    explicit CPIDropTarget(CPIPictorial* root) : m_pRoot(root) {}

    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* data, DWORD, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD, CPoint point) override;
    void OnDragLeave(CWnd*) override;
    DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint point) override;
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT, CPoint point) override;

    // Whether the host takes the drag into the series at the client point
    // (the CheckDrop event); refused without an event when drags are off,
    // the format is missing or the point is over no series' images.
    bool CheckDropAt(const COleDataObject& data, CPoint point);
    // Reports the drop at the client point (the DoDrop event); false when
    // the format is missing or the point is over no frame group.
    bool DoDropAt(const COleDataObject& data, CPoint point);

private:
    CPIPictorial* m_pRoot;
};
