// Drag and drop between windows, in this process or another: named data
// formats, the data a drag carries (COleDataObject on the target's side,
// COleDataSource on the source's), and COleDropTarget, which a window
// registers to be told of drags over it. The backend moves the data.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <string>
#include <utility>
#include <vector>

class CWnd;

using DROPEFFECT = DWORD;
using CLIPFORMAT = UINT;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000u;

// The id of a named format, the same for the same name all through the
// process (from 0xC000 on); 0 for an empty name. Other processes know the
// format by its name, never by the id.
CLIPFORMAT RegisterClipboardFormatW(const CString& name);
// The name of a registered format; empty for an unknown id.
CString GetClipboardFormatName(CLIPFORMAT format);

// What a drag offers a target: the bytes of each format.
class COleDataObject {
public:
    // Filled by the backend from what the drag carries.
    void SetData(CLIPFORMAT format, std::vector<BYTE> bytes);
    bool IsDataAvailable(CLIPFORMAT format) const;
    // The format's bytes, exactly as many as the source gave; false (and
    // nothing) when the drag does not offer it.
    bool GetData(CLIPFORMAT format, std::vector<BYTE>* bytes) const;

private:
    std::vector<std::pair<CLIPFORMAT, std::vector<BYTE>>> m_data;
};

// What a drag started here carries, and the modal drag itself.
class COleDataSource {
public:
    void CacheData(CLIPFORMAT format, std::vector<BYTE> bytes);
    const std::vector<std::pair<CLIPFORMAT, std::vector<BYTE>>>& GetCached() const { return m_data; }
    // Drags the data from the source window until the user lets go; the
    // effect the target chose among those allowed, DROPEFFECT_NONE when
    // the drop was refused or cancelled, or when there is no display.
    DROPEFFECT DoDragDrop(CWnd* source, DROPEFFECT allowed);

private:
    std::vector<std::pair<CLIPFORMAT, std::vector<BYTE>>> m_data;
};

// A window's drop target. The backend calls the entry points (DragEnter
// .. Drop) with client coordinates and MK_ key flags; they call the
// overrides. A drag-over at the point and key state of the call before
// (the toolkit repeats one after entering) answers as that call did
// without asking again, so a target sees each place once.
class COleDropTarget {
public:
    COleDropTarget() = default;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;
    // Revokes the registration.
    virtual ~COleDropTarget();

    // Drags over the window come here from now on; false when the window
    // has no handle, already has a target, or there is no display.
    BOOL Register(CWnd* wnd);
    // No more drags come here; must precede the window's destruction.
    void Revoke();
    CWnd* GetWindow() const { return m_pWnd; }

    virtual DROPEFFECT OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
    virtual DROPEFFECT OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
    virtual void OnDragLeave(CWnd*) {}
    // Asked before each drag-over; DROPEFFECT_SCROLL in the answer means
    // the view scrolled, and the drag-over is not asked then.
    virtual DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }
    virtual BOOL OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

    // The backend's entry points.
    DROPEFFECT DragEnter(COleDataObject* data, DWORD keyState, CPoint point);
    DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, CPoint point);
    void DragLeave();
    BOOL Drop(COleDataObject* data, DROPEFFECT effect, CPoint point);

private:
    CWnd* m_pWnd = nullptr;
    bool m_bLast = false; // m_lastPoint, m_lastKeys and m_lastEffect hold the last call's
    CPoint m_lastPoint;
    DWORD m_lastKeys = 0;
    DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

namespace NUi {

// The MIME type that carries a named format between processes.
std::string DragMimeType(const CString& formatName);
// The format a MIME type names, 0 when it is none of ours; the format is
// registered in this process on the way.
CLIPFORMAT FormatOfMimeType(const std::string& mime);

} // namespace NUi
