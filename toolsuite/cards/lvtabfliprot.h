// CLVTabFlipRot: the tool-tab card of how the active viewport shows its
// image: the zoom kind and factor (presets 1x to 4x and a slider whose drag
// is one undo step), true size, the interpolation, flips, rotations and the
// magnifying glass. Most buttons are viewport or desktop commands.
#pragma once

#include "common/desktop/lvtabcard.h"
#include "pixelvane/orient.h"
#include "platform/ui/trackbar.h"
#include "widgetry/bitmapbutton.h"
#include "widgetry/wndmove.h"

class CLVTabFlipRot : public CLVTabCard {
public:
    CLVTabFlipRot();
    ~CLVTabFlipRot() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_FLIP_ROTATE; }
    // Follows the viewport while a cine runs too.
    void UpdateFromViewport(CUIViewport* viewport) override;

    const CVZoom& GetShownZoom() const { return m_zoom; }
    // Hands the zoom to the active viewport's scope; false without a viewport.
    bool ApplyZoom(const CVZoom& zoom, bool undoable);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnHScroll(UINT code, UINT position, CWnd* bar);
    void OnKind(UINT id);
    void OnPreset(UINT id);

    DECLARE_MESSAGE_MAP()

private:
    void ShowZoom(const CVZoom& zoom);

    CUIControl<CButton> m_zoomGroup;
    CUIControl<CButton> m_relative;
    CUIControl<CButton> m_absolute;
    CUIControl<CButton> m_trueSize;
    CUIControl<CButton> m_presets[4];
    CUIControl<CSliderCtrl> m_slider;
    CUIControl<CStatic> m_text;
    CUIControl<CButton> m_magnifier;
    CUIControl<CButton> m_qualityGroup;
    CUIControl<CButton> m_linear;
    CUIControl<CButton> m_pixel;
    CUIControl<CButton> m_orientGroup;
    CUIControl<CUIBitmapButton> m_flipHorizontal;
    CUIControl<CUIBitmapButton> m_flipVertical;
    CUIControl<CUIBitmapButton> m_rotateLeft;
    CUIControl<CUIBitmapButton> m_rotateRight;

    CVZoom m_zoom{CVZoom::RELATIVE, 1.0};
    bool m_dragging = false;
};
