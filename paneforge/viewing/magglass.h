// CUIMagGlass: the magnifying glass, a small floating tool window over a
// desktop's images. It hosts the magnified (or aerial) view and, in
// magnifier mode, the zoom slider; it keeps to the desktop window it lies
// over and remembers its size and zoom in the desktop's user settings.
#pragma once

#include "basecraft/messages.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/uimessages.h"
#include "platform/ui/miniframe.h"
#include "platform/ui/trackbar.h"

#include <memory>

class CGKey;
class CMGViewport;
class CUIDeskTop;
class CUIViewingArea;

class CUIMagGlass : public CMiniFrameWnd, public TIObserver<CUIMsgDeskTopHidden>, public TIObserver<CUIMsgMinimize> {
public:
    static constexpr UINT kSliderId = 100;
    static constexpr UINT kViewportId = 101;
    // The slider's positions 1..101 are the factors 1.0 to 6.0 in steps of 0.05.
    static constexpr int kSliderMin = 1;
    static constexpr int kSliderMax = 101;
    static constexpr int kSliderHeight = 25;
    static constexpr int kDefaultSize = 301;
    static constexpr double kDefaultZoom = 2.0;
    static constexpr UINT kTitleMessage = 10129;

    // Opens a glass over the desktop with its top-left corner at the screen point.
    static void CreateMagGlass(CUIDeskTop* desk, CPoint point, bool aerial);

    CUIMagGlass(CUIViewingArea* area, CGKey* userKey, bool aerial);
    ~CUIMagGlass() override;

    double GetZoomFactor() const;
    // Zooms the view, moves the slider and (magnifier) names the factor in the title.
    void SetZoomFactor(double factor);
    // Moves the glass by that many pixels, repaints it and then the window under it.
    void OffsetWindow(CSize delta);
    // The slider position that shows the zoom factor.
    int GetSliderPos() const { return m_sliderPos; }
    static int SliderPosOf(double factor);
    bool IsAerial() const { return m_aerial; }
    CMGViewport* GetMagViewport() const { return m_viewport.get(); }
    // The zoom slider; none in aerial mode.
    CSliderCtrl* GetSlider() const { return m_slider.get(); }
    CSize GetMaxSize() const { return m_maxSize; }

    // Shifts rect right, down, left and up (in that order) so that its edges
    // lie inside the window; only with more than one monitor. True when it moved.
    static bool SnapToWindow(CWnd* window, CRect* rect);
    // Into the desktop window under the glass's centre.
    void SnapToMonitor();

    void OnNotify(const CUIMsgDeskTopHidden& message) override;
    void OnNotify(const CUIMsgMinimize& message) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnClose();
    void OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnHScrollMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnExitSizeMove(WPARAM wParam, LPARAM lParam);

private:
    BOOL CreateWnd(CRect rect, CWnd* parent);
    // The magnified view's part of the client area: all but the slider's strip.
    CRect ViewportRect() const;
    // The slider's strip at the bottom of the client area.
    CRect SliderRect() const;
    void TileClientArea();
    void Refresh();

    CGKey* m_key;
    CUIViewingArea* m_area;
    bool m_saveOnClose = true;
    std::unique_ptr<CMGViewport> m_viewport;
    std::unique_ptr<CSliderCtrl> m_slider;
    // The zoom slider's position, kept in aerial mode too.
    int m_sliderPos = kSliderMin;
    CSize m_maxSize{0, 0};
    bool m_aerial;
};
