// CPIZoomWnd: the small pop-up window that shows one cell's frame enlarged
// while the zoom gesture lasts. It asks the host once per cell for its own
// picture (request type 1) and takes only the picture of the frame it shows.
#pragma once

#include "platform/ui/wnd.h"

#include <memory>
#include <vector>

class CBitmap;
class CDC;
class CPIArea;
class CPIAreaFrame;
class IPIHost;

class CPIZoomWnd : public CWnd {
public:
    explicit CPIZoomWnd(IPIHost* host);
    ~CPIZoomWnd() override;

    // A pop-up without activation or title, owned by the control's window.
    BOOL CreateZoom(CWnd* owner, const RECT& rect);
    CPIAreaFrame* GetArea() const { return m_pCell; }
    // Shows the cell: the old picture goes and the new one will be asked.
    void SetArea(CPIAreaFrame* cell);
    // The area goes away: the window no longer shows it.
    void ForgetArea(const CPIArea* area);
    // False, the bytes freed, unless they are a picture of the frame shown.
    bool SetZoomPicture(const CString& imageUid, int frame, std::unique_ptr<std::vector<BYTE>> bytes);
    bool IsRequested() const { return m_bRequested; }
    // Black under the picture fitted into the client rectangle, or a
    // request for it when none is held or asked.
    void Draw(CDC* dc, const CRect& client);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    IPIHost* m_pHost;
    CPIAreaFrame* m_pCell = nullptr;
    std::unique_ptr<std::vector<BYTE>> m_bytes;
    std::unique_ptr<CBitmap> m_picture;
    bool m_bRequested = false;
};
