// CThumbSheetCtrl: the thumbnail index control. Its window paints the area
// tree off screen, routes the mouse and menu commands to the areas, keeps
// the scroll position with a scroll bar of its own, takes drops through
// its drop target and follows the container's placement; as an automation
// object it carries the content operations of its dispatch map and fires
// the host's events.
#pragma once

#include "platform/ui/gdi.h"
#include "platform/ui/olecontrol.h"
#include "thumbsheet/areas/host.h"
#include "thumbsheet/colortable.h"
#include "thumbsheet/linkedfont.h"
#include "thumbsheet/options.h"

#include <memory>
#include <string>

class CPIDropTarget;
class CPIPictorial;
class CScrollBar;

class CThumbSheetCtrl final : public COleControl, public IPIHost {
public:
    CThumbSheetCtrl();

    CPIPictorial* GetRoot() const { return m_pRoot; }
    BOOL GetAllowDrop() const { return m_bAllowDrop; }
    void SetAllowDrop(BOOL allow) { m_bAllowDrop = allow; }
    CScrollBar* GetScrollBar() const { return m_pScrollBar.get(); }
    bool IsScrollBarShown() const { return m_bScrollBarShown; }
    bool IsScrollBarVertical() const { return m_bScrollBarVertical; }
    CPIArea* GetCaptureArea() const { return m_pCaptureArea; }
    CPIArea* GetLastClickedArea() const { return m_pLastClicked; }

    // Scrolling along the layout's direction.
    void UpdateScrollBar();
    void ScrollVert(int code, int position);
    void ScrollHorz(int code, int position);
    bool IsRectFullyVisible(const CRect& rect) const;
    bool IsRectBeforeView(const CRect& rect) const;
    // Scrolls the first frame of the image into view; an empty UID scrolls to the start.
    void EnsureVisible(const CString& imageUid);
    void ReleaseAreaCapture();
    // The host empties the index: nothing holds the mouse or was clicked.
    void RemoveAll();
    // The first entry of a ","-separated list of images into view.
    void SetActiveViewport(const CString& list);
    // Rebuilds the area tree from the content.
    void Update();
    // Options that change what is shown repaint it.
    bool SetOption(int option, int value);
    bool SetOptionStr(int option, const CString& text);
    void SetColor(int index, COLORREF color) { m_colors.SetColor(index, color); }
    COLORREF GetColor(int index) const { return m_colors.GetColor(index); }

    // The drop target registered with the window while it exists.
    CPIDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }

    // IPIHost
    CWnd* GetWindow() override { return m_hWnd ? this : nullptr; }
    int GetScrollPos() const override { return m_nScrollPos; }
    bool IsVertical() const override { return m_bVertical; }
    void SetVertical(bool vertical) override;
    int GetStudyCount() const override;
    const CPIOptions& GetOptions() const override { return m_options; }
    const CPIColorTable& GetColors() const override { return m_colors; }
    CFont* GetFont(EPIFontKind kind) override { return &m_fonts[kind]; }
    CGLinkedFontFactory* GetLinkedFonts(EPIFontKind kind) override { return &m_linked[kind]; }
    void ForgetArea(CPIArea* area) override;
    void Relayout() override;
    void ContentLaidOut() override { UpdateScrollBar(); }
    void InvalidateAll() override;
    void UpdateWindow() override;
    CPIMouseState& GetMouseState() override { return m_mouse; }
    void SelectNoImage() override;
    void SelectRange(CPIImageRec* from, CPIImageRec* to) override;
    CString GetSelectedImagesText() override;
    bool IsZoomOpen() const override;
    void OpenZoom(CPIArea* cell, int x, int y) override;
    void MoveZoom(int x, int y) override;
    void CloseZoom() override;
    void StartDrag(const std::string& payload) override;
    void SetWindowingCursor(bool on) override;
    UINT TrackPopupMenu(CMenu* popup, int x, int y) override;
    void FireRequestThumbnail(const CString& uids, int frame, int width, int height, int type) override;
    void FireSelectionChanged() override;
    void FireSelectImage(const CString& study, const CString& series, const CString& image, int frame) override;
    void FireDblClkImage(const CString& study, const CString& series, const CString& image, int frame) override;
    void FireInitPopupMenu(const CString& study, const CString& series, const CString& image, CMenu* popup) override;
    void FireNotifyCommand(const CString& study, const CString& series, const CString& image, UINT id) override;
    void FireWindowSeries(const CString& series, int dx, int dy) override;
    void FireSetSeriesDisplayMode(const CString& series, int mode) override;
    bool FireCheckDrop(const CString& images, const CString& seriesDest) override;
    void FireDoDrop(const CString& images, const CString& seriesDest, const CString& imageAfter) override;
    void ScrollLine(bool forward) override;

protected:
    ~CThumbSheetCtrl() override;
    const AFX_DISPMAP& GetDispatchMap() const override;
    void OnDraw(CDC* dc, const CRect& bounds, const CRect& invalid) override;
    void OnSetObjectRects(const RECT& position, const RECT& clip) override;

    int OnCreate(CREATESTRUCT* cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    // The paint covers everything: the background is never erased.
    LRESULT OnEraseBkgndMessage(WPARAM, LPARAM);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnVScrollMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);
    // Display-mode menu items and host commands go to the area last clicked.
    void OnAreaCommand(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void MakeFonts();
    // The bar along the layout, placed over the client area's edge.
    void PlaceScrollBar(bool vertical, const CRect& client);
    void Scroll(bool vertical, int code, int position);
    void ButtonDown(UINT flags, CPoint point, bool left);
    void ButtonUp(UINT flags, CPoint point, bool left);
    CPIArea* HitArea(CPoint point) const;
    void FireUidsEvent(DISPID id, const CString& study, const CString& series, const CString& image, int number);

    BOOL m_bAllowDrop = FALSE;
    CPIPictorial* m_pRoot = nullptr;
    CPIArea* m_pCaptureArea = nullptr;
    CPIArea* m_pLastClicked = nullptr;
    std::unique_ptr<CScrollBar> m_pScrollBar;
    std::unique_ptr<CPIDropTarget> m_pDropTarget;
    bool m_bScrollBarShown = false;
    bool m_bScrollBarVertical = true;
    int m_nScrollPos = 0;
    bool m_bHiddenByContainer = false;
    bool m_bVertical = true;
    CPIMouseState m_mouse;
    CPIOptions m_options;
    CPIColorTable m_colors;
    CFont m_fonts[2];
    CGLinkedFontFactory m_linked[2];
};
