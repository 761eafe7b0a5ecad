// CLVDlgInfoMeasurement: the small floating window that a viewport opens
// beside itself for one measurement annotation and that shows its values.
// It cascades from the viewport, is dragged by its client area, never leaves
// its monitor, and closes with its desktop, with its image when not pinned,
// or when unpinned. The object deletes itself with its window.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/bitmapbutton.h"
#include "widgetry/dialogex.h"

class CLVMsgViewportDestroy;
class CLVViewport;
class CUIMsgDeskTopHidden;
class CUIViewingMgr;
class CVAnnot;
struct CVMsgImageShown;

class CLVDlgInfoMeasurement : public CUIDialogEx,
                              public TIObserver<CUIMsgDeskTopHidden>,
                              public TIObserver<CVMsgImageShown>,
                              public TIObserver<CLVMsgViewportDestroy> {
public:
    // The template and its controls, the pin button's bitmaps and the titles.
    static constexpr UINT kTemplateId = 10537;
    static constexpr UINT kTextId = 1111;
    static constexpr UINT kPinId = 1038;
    static constexpr UINT kPinBitmap = 10013;
    static constexpr UINT kPinPushedBitmap = 10012;
    static constexpr UINT kTitleWithLabel = 10249;
    static constexpr UINT kTitleDefault = 10255;
    static constexpr UINT kNoStatistics = 30679;
    // The system commands that close a window (SC_CLOSE and its variants).
    static constexpr UINT kCloseCommandFirst = 0xF060;
    static constexpr UINT kCloseCommandLast = 0xF06F;

    // The viewport is the window's parent (a viewing-area viewport gives its
    // viewing manager as the image-shown subject); the annotation is held.
    CLVDlgInfoMeasurement(CWnd* viewport, CVAnnot* annot);
    ~CLVDlgInfoMeasurement() override;

    // Shows the values anew.
    virtual void UpdateInfo() = 0;

    CWnd* GetViewport() const { return m_viewport; }
    CVAnnot* GetAnnot() const { return m_annot.get(); }
    const CString& GetTitle() const { return m_title; }
    bool IsPinned() const;
    CUIBitmapButton* GetPin() { return &m_pin; }
    // The cascade restarts (each process starts at 0); for tests.
    static void ResetCascade();

    void OnNotify(const CUIMsgDeskTopHidden& message) override;
    void OnNotify(const CVMsgImageShown& message) override;
    // The window does not outlive its viewport.
    void OnNotify(const CLVMsgViewportDestroy& message) override;
    BOOL OnInitDialog() override;
    // The system close of a dialog (Escape, the window's close box).
    void OnCancel() override;

protected:
    // Creates the modeless window; false when that failed.
    bool CreateInfoWindow(bool showText, const CString& title, int widthFactor, int heightFactor);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;
    void AutoPlaceDescendants() override;

    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnPinClicked();

    // Next to the viewport inside its frame, shifted by the cascade.
    void PlaceWindow();
    // Pulls the window inside the monitor window under its centre; closes it
    // when that is another monitor's. True when the window is closing.
    bool CheckMonitor();
    // Closes the window once the message being handled is done with it.
    void CloseLater();

    CWnd* m_viewport;
    CUIViewingMgr* m_viewingMgr = nullptr;
    // The viewport as the application's, which tells when it goes; null otherwise.
    CLVViewport* m_lvViewport = nullptr;
    ref_ptr<CVAnnot> m_annot;
    CUIControl<CEdit> m_text;
    CUIControl<CUIBitmapButton> m_pin;
    CString m_title;
    bool m_showText = true;
    int m_widthFactor = 1;
    int m_heightFactor = 1;
    int m_dragX = -1;
    int m_dragY = -1;
    CRect m_placement;

    DECLARE_MESSAGE_MAP()

private:
    bool m_attached = false;
    bool m_deleting = false;
};
