// CLVViewport: the image viewport the modules put into their viewing areas.
// On top of the framework's viewport it owns the digital subtraction mode
// (with the one DSA dialog of the process, which follows the active
// viewport), the measurement information windows shared by all viewports,
// the annotation font, the modules' popup-menu entries, the refresh of the
// active tool-tab cards and the destroy notice for outside observers.
// CLVViewingAreaWnd is the viewing-area window with the application's
// navigation buttons.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "paneforge/viewing/viewingareawnd.h"
#include "paneforge/viewing/viewport.h"

#include <memory>
#include <vector>

class CDlgDSA;
class CDSASettings;
class CLVDeskTop;
class CLVDlgInfoMeasurement;
class CLVTabCard;
class CSubtractContext;

// Sent once to the observers of a viewport that is being destroyed.
class CLVMsgViewportDestroy {};

// Told when the subtraction parameters or the mode of a viewport change.
class IDSACallback {
public:
    // Kept for implementers that track the dialog; the viewport never calls it.
    virtual void OnDSADialogClosed() {}
    virtual void OnDSAChanged() = 0;

protected:
    ~IDSACallback() = default;
};

class CLVViewport : public CUIViewport, public TSubject<CLVMsgViewportDestroy> {
public:
    // The command that switches the subtraction on and off.
    static constexpr UINT ID_TOGGLE_SUBTRACT = 10801;

    CLVViewport();
    // Tells the observers first, while the subtraction context still exists.
    ~CLVViewport() override;

    // ---- the framework's slots ----
    void SetImageContext(CVImageContext* context) override;
    bool ShowInfo() override;
    ref_ptr<CUIContextStack> SetCineController(std::unique_ptr<CUICineController> controller) override;

    // ---- added virtual operations, in order ----
    virtual ref_ptr<CVImageContext> GetImageContextForPrinting();
    virtual bool IsCineAllowedImpl() const;

    // ---- digital subtraction ----
    CSubtractContext* GetSubtractContext() const { return m_subtract.get(); }
    bool IsModeDSA() const { return m_subtract != nullptr; }
    // Nothing without an image context; otherwise the image's own mask
    // description, or the shown frame as the mask of all frames.
    void EnableModeDSA();
    void DisableModeDSA();
    void ShowDSA(bool on);
    // From the DSA dialog: one mask over frames first..last with the settings.
    void SetParamsDSA(int first, int last, const CDSASettings& settings);
    // Only 0 to 100, and only when it differs from the current factor.
    void SetLandscapeFactor(int factor);
    void SetDSACAllback(IDSACallback* callback) { m_callbackDSA = callback; }
    // The process's DSA dialog, or null while none exists.
    static CDlgDSA* GetDialogDSA();

    // ---- information windows ----
    // Creates the window that suits the annotation; empty for other kinds.
    std::unique_ptr<CLVDlgInfoMeasurement> CreateInfoDialog(CVAnnot* annot);
    // Called by an information window that is being destroyed.
    static void OnDestroyAnnotInfoWindow(CLVDlgInfoMeasurement* window);
    // Refreshes every open information window, in order of creation.
    static void UpdateInfoWindows();
    // The open information windows, in order of creation.
    static const RG<CLVDlgInfoMeasurement*>& GetInfoWindows() { return s_infoWindows; }

    DECLARE_MESSAGE_MAP()

protected:
    // ---- the framework's slots ----
    void PostPopupMenu(CMenu* menu) override;
    void OnNewImageLoaded() override;
    void ActivateAnnot(CVAnnot* annot) override;
    void DeleteAnnot(CVAnnot* annot) override;
    void OnActivate(bool active) override;

    // ---- added virtual operation ----
    // Shows the annotation's window; closes the unpinned windows of others.
    virtual void ActivateAnnotInfoWindow(CVAnnot* annot);

    // ---- information windows ----
    bool HasInfoWindow(CVAnnot* annot) const;
    void DestroyAnnotInfoWindow(const CVAnnot* annot);

    // ---- digital subtraction ----
    void SetSubtractContext(std::unique_ptr<CSubtractContext> context);
    void SetFilterDSA(bool setWindow);
    void ResetFilterDSA();
    void OnParamsDSAChanged();
    void ShowDialogDSA(const CVImageContext* context, bool show);
    // Destroys the DSA dialog when it is bound to this viewport.
    void DestroyOwnDialogDSA();
    void OnToggleSubtract();
    void OnUpdateToggleSubtract(CCmdUI* cmdUI);

    // ---- desktop ----
    void SetViewportFontFromRegistry();
    // The application desktop of the viewport, or null.
    CLVDeskTop* GetLVDeskTop() const;
    // The desktop's active tool-tab cards; none without a desktop.
    void GetActiveTabCards(RG<CLVTabCard*>* out) const;
    void OnPaint();

private:
    IDSACallback* m_callbackDSA = nullptr;
    std::unique_ptr<CSubtractContext> m_subtract;

    static RG<CLVDlgInfoMeasurement*> s_infoWindows;
};

// The viewing-area window of the viewer, with the application's seven
// navigation buttons before the framework's own.
class CLVViewingAreaWnd : public CUIViewingAreaWnd {
public:
    CLVViewingAreaWnd();
    ~CLVViewingAreaWnd() override;

    void CreateButtons() override;

    // The pairs of command id and bitmap id, in creation order.
    struct CButtonDef {
        UINT commandId;
        UINT bitmapId;
    };
    static const CButtonDef BUTTONS[BUTTON_COUNT];

private:
    std::vector<std::unique_ptr<CWnd>> m_ownedButtons;
};
