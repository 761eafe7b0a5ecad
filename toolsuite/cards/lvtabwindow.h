// CLVTabWindow: the tool-tab card of the active viewport's window: centre
// and width (or maximum and minimum) as numbers and spins, a range bar, the
// presets, the window function with its slope and parameter, the palette
// colour LUT, inversion and the window from a region. Each change reaches
// the viewport as an undoable view command; presets and window functions
// chosen in the lists are applied by the desktop, as from the toolbar.
#pragma once

#include "toolsuite/controls/rangebar.h"
#include "toolsuite/controls/staticpalette.h"

#include "basecraft/rgq.h"
#include "common/desktop/lvtabcard.h"
#include "common/desktop/lvtabcontrols.h"
#include "modelcore/windowlevel.h"
#include "platform/ui/trackbar.h"
#include "platform/ui/updown.h"
#include "widgetry/bitmapbutton.h"

#include <memory>

class CDImage;
class CDlgAddWindowLevel;

class CLVTabWindow : public CLVTabCard, public IChangeWindow {
public:
    CLVTabWindow();
    ~CLVTabWindow() override;

    bool Create(CLVTabCtrl* tabCtrl) override;
    ETabType GetTabType() const override { return TAB_WINDOW_LEVEL; }
    // Follows the viewport while a cine runs too.
    void UpdateFromViewport(CUIViewport* viewport) override;
    // A new range from the range bar.
    void ChangeWindow(double centre, double width, bool start) override;

    // The window of the active image context as last read.
    const CDWindowLevel& GetWindow() const { return m_window; }
    const RGQ<CDWindowLevel>& GetPresets() const { return m_presets; }
    CRangeBar* GetRangeBar() const { return m_rangeBar.get(); }
    // Hands the window to the active viewport as a view command; false without one.
    bool ApplyWindowLevel(const CDWindowLevel& window, bool start);

    // Button 522 stores the window in effect as a named preset (a window the
    // user adjusted) or deletes the preset in effect (a user's preset, or an
    // image's own on a QC desktop).
    bool CanAddPreset() const;
    bool CanDeletePreset() const;
    void AddPreset();
    void DeletePreset();
    // Keeps the preset commands 10298 to 10397 in step with the stored
    // presets; with a dialog whose shortcut was picked, binds that key to
    // the named command. Nothing without a dialog shortcut.
    static void UpdatePresetShortcuts(const CDlgAddWindowLevel* dialog, const CString& commandName);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnChangeFirst();
    void OnChangeSecond();
    void OnKillFocusValue();
    LRESULT OnNotifyMsg(WPARAM wParam, LPARAM lParam);
    void OnHScroll(UINT code, UINT position, CWnd* bar);
    void OnUpdateAddDeletePreset(CCmdUI* cmdUI);
    void OnAddDeletePreset();

    DECLARE_MESSAGE_MAP()

private:
    void ShowWindowValues(const CDImage* image);
    void UpdateRangeBar(const CDImage* image);
    // False when the list was open and so left as it was.
    bool FillWindowFunctionCombo(const CVImageContext* context);
    void UpdateSlopeControls();
    void UpdateParamControls();
    bool FillPresetCombo(CUIViewport* viewport);
    // Typed values and spin steps: both edits read as whole numbers, the
    // first moved by d1 and the second by d2.
    void ApplyEditValues(int d1, int d2);
    void OnChangeValue(CEdit* edit);
    CVImageContext* GetViewportContext() const;

    CUIControl<CStatic> m_paletteName;
    CUIControl<CButton> m_paletteButton;
    CStaticPalette m_palette;
    CUIControl<CButton> m_group;
    CUIControl<CButton> m_invert;
    CUIControl<CUIBitmapButton> m_fromRoi;
    CUIControl<CStatic> m_presetGroup;
    CLVTabComboBox m_presetCombo;
    CUIControl<CButton> m_addDelete;
    CUIControl<CStatic> m_firstLabel;
    CLVTabParsedEdit m_first;
    CUIControl<CSpinButtonCtrl> m_firstSpin;
    CUIControl<CStatic> m_secondLabel;
    CLVTabParsedEdit m_second;
    CUIControl<CSpinButtonCtrl> m_secondSpin;
    CUIControl<CStatic> m_functionLabel;
    CLVTabComboBox m_functionCombo;
    CUIControl<CStatic> m_slopeLabel;
    CUIControl<CSliderCtrl> m_slope;
    CUIControl<CStatic> m_slopeValue;
    CUIControl<CStatic> m_paramLabel;
    CUIControl<CSliderCtrl> m_param;
    CUIControl<CStatic> m_paramValue;

    CDWindowLevel m_window{WT_NONE};
    bool m_sliderTracking = false;
    std::unique_ptr<CRangeBar> m_rangeBar;
    RGQ<CDWindowLevel> m_presets;
    // The image context the controls were last filled from.
    const CVImageContext* m_shownContext = nullptr;
};
