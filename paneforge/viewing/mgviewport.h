// CMGViewport: the picture inside the magnifying glass. It shows a copy of
// the image context of the viewport under the glass's centre, enlarged
// around that point (magnifier) or whole with a locator rectangle that
// marks what the viewport shows (aerial); it follows that viewport as it
// changes, and has its own window/level and inversion.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "inkmarks/annotroibox.h"
#include "pixelvane/viewports.h"

class CUIMagGlass;
class CUIMsgUpdateMagGlass;
class CUIMsgViewportUpdated;
class CUIViewingArea;
class CUIViewport;

class CMGViewport : public CVViewport,
                    public TIObserver<CUIMsgViewportUpdated>,
                    public TIObserver<CUIMsgUpdateMagGlass> {
public:
    // The aerial view's rectangle: what the source viewport shows.
    class CLocator : public CAnnotROIBox {
    public:
        CLocator();
    };

    enum EMode { modeIdle = 0, modeDragGlass = 2, modeRightDown = 3, modeWindowing = 4, modeDragLocator = 7 };
    static constexpr UINT kCmdInvert = 10985;
    static constexpr UINT kCmdShowAnnots = 10046;
    // The popup menu of a right click: inversion, annotations and the presets of the shown image.
    static constexpr UINT kPopupMenu = 10366;

    CMGViewport(CUIMagGlass* glass, CUIViewingArea* area, bool aerial);
    ~CMGViewport() override;
    CMGViewport(const CMGViewport&) = delete;
    CMGViewport& operator=(const CMGViewport&) = delete;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    CRect GetDisplayRect() const override;
    // The glass's surfaces show no viewport texts.
    std::unique_ptr<CVSurface> CreateSurfaceX(bool onScreen, bool colour, CSize size) override;

    void OnNotify(const CUIMsgViewportUpdated& message) override;
    void OnNotify(const CUIMsgUpdateMagGlass& message) override;

    // Follows the viewport under the glass's centre (none: shows nothing).
    void RefreshView();
    double GetZoomFactor() const { return m_zoom; }
    // Zooms the shown copy at once.
    void SetZoomFactor(double factor);

    // The viewport under the glass's centre, or none.
    CUIViewport* GetSourceViewport() const;
    CVImageContext* GetSource() const { return m_source.get(); }
    CLocator* GetLocator() const { return m_locator.get(); }
    // The locator's rectangle in this window's client coordinates (empty without one).
    CRect GetLocatorRect() const;
    EMode GetMode() const { return m_mode; }
    bool IsInverted() const { return m_invert; }
    bool IsFollowingWindowLevel() const { return m_followWindowLevel; }

    DECLARE_MESSAGE_MAP()

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnInvert();
    void OnUpdateInvert(CCmdUI* ui);
    void OnShowAnnots();
    void OnUpdateShowAnnots(CCmdUI* ui);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    // Commands 10405..: the window/level preset of that index on the shown copy.
    void OnChangePreset(UINT id);
    void OnUpdatePreset(CCmdUI* ui);

private:
    void Adopt(CVImageContext* source);
    void DetachLocator();
    void CopyViewState();
    void Place(CUIViewport* viewport);
    void SetMode(EMode mode, CPoint screen);
    // The locator's rectangle, once dropped, becomes the source viewport's centre.
    void PanSourceToLocator();

    CUIMagGlass* m_glass;
    EMode m_mode = modeIdle;
    CPoint m_last{0, 0};
    CUIViewingArea* m_area;
    bool m_aerial;
    bool m_showAnnots = false;
    bool m_invert = false;
    bool m_followWindowLevel;
    double m_zoom = 1.0;
    int m_currentPreset = -1; // the preset in force when the menu last opened
    ref_ptr<CVImageContext> m_source;
    ref_ptr<CLocator> m_locator;
};
