// CDlgDSA: the one tool window of the process in which the user adjusts the
// subtraction of the active application viewport: the mask frames, the
// landscape factor and the mask's pixel shift. Every change applies at once.
#pragma once

#include "common/imagesettings/dsasettings.h"
#include "platform/ui/controls.h"
#include "platform/ui/updown.h"
#include "widgetry/dialogex.h"

class CLVViewport;
class CUIDeskTop;
class CVImageContext;

class CDlgDSA : public CUIDialogEx {
public:
    static constexpr UINT IDD = 30950;
    // What the dialog lets the user change.
    enum EMode { modeNone = 0, modeSeveralMasks = 1, modeOneMask = 2 };

    explicit CDlgDSA(CUIDeskTop* desktop);
    ~CDlgDSA() override;

    // Makes the window on first use, then binds it to the viewport.
    void ShowForViewport(CLVViewport* viewport, const CVImageContext* context);
    void RefreshFromViewport(CLVViewport* viewport, const CVImageContext* context);

    CLVViewport* GetViewport() const { return m_viewport; }
    int GetMode() const { return m_mode; }
    int GetFirstMaskFrame() const { return m_first; }
    int GetMaskFrameCount() const { return m_count; }
    int GetLandscapeFactor() const { return m_landscape; }
    const CDSASettings& GetSettings() const { return m_settings; }
    // The mask frames 1-based: "5" for one, "5-7" for several.
    static CString FormatMaskFrames(int first, int count);

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void ApplyParams();

    void OnClose();
    void OnCloseButton();
    void OnUseShownFrame();
    void OnResetShift();
    void OnNothing() {}
    void OnChangeCount();
    void OnChangeLandscape();
    void OnChangeShiftX();
    void OnChangeShiftY();
    LRESULT OnNotifyMsg(WPARAM wParam, LPARAM lParam);

private:
    double GetShownX() const { return m_settings.GetPixelShift().cx; }
    // 0 - y, not -y: a zero shift shows as "0", never "-0".
    double GetShownY() const { return 0.0 - m_settings.GetPixelShift().cy; }
    void SetShown(double x, double y);
    void WriteMaskFrames();
    // Writes the value unless the user is typing into the edit.
    void WriteEdit(CEdit& edit, int value);
    void WriteEdit(CEdit& edit, double value);
    void EnableControls();

    CUIControl<CEdit> m_editCount;
    CUIControl<CSpinButtonCtrl> m_spinCount;
    CUIControl<CEdit> m_editLandscape;
    CUIControl<CSpinButtonCtrl> m_spinLandscape;
    CUIControl<CEdit> m_editShiftX;
    CUIControl<CSpinButtonCtrl> m_spinShiftX;
    CUIControl<CEdit> m_editShiftY;
    CUIControl<CSpinButtonCtrl> m_spinShiftY;
    CUIControl<CEdit> m_editMaskFrames;
    CUIControl<CButton> m_buttonShownFrame;
    CUIControl<CButton> m_buttonClose;
    CUIControl<CStatic> m_staticStretch1;
    CUIControl<CStatic> m_staticStretch2;
    CUIControl<CStatic> m_captionShiftX;
    CUIControl<CStatic> m_captionShiftY;
    CUIControl<CStatic> m_captionCount;
    CUIControl<CStatic> m_captionMaskFrames;
    CUIControl<CStatic> m_captionLandscape;
    CUIControl<CButton> m_hidden700;
    CUIControl<CButton> m_hidden705;
    CUIControl<CButton> m_hidden703;
    CUIControl<CButton> m_hidden701;
    CUIControl<CButton> m_hidden702;

    CUIDeskTop* m_desktop;
    CLVViewport* m_viewport = nullptr;
    int m_mode = modeNone;
    int m_first = 0;
    int m_count = 1;
    int m_landscape = 0;
    CDSASettings m_settings;
};
