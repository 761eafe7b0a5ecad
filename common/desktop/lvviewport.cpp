// The application viewport: construction, destruction and the framework's
// slots it extends.
#include "common/desktop/lvviewport.h"

#include "common/imagesettings/subtractcontext.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/contextstack.h"

BEGIN_MESSAGE_MAP(CLVViewport, CUIViewport)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLVViewport::CLVViewport() {}

CLVViewport::~CLVViewport() {
    NotifyObservers(CLVMsgViewportDestroy());
    m_subtract.reset();
}

void CLVViewport::SetImageContext(CVImageContext* context) { CUIViewport::SetImageContext(context); }

ref_ptr<CUIContextStack> CLVViewport::SetCineController(std::unique_ptr<CUICineController> controller) {
    return CUIViewport::SetCineController(std::move(controller));
}

ref_ptr<CVImageContext> CLVViewport::GetImageContextForPrinting() { return ref_ptr<CVImageContext>(); }

bool CLVViewport::IsCineAllowedImpl() const { return false; }

void CLVViewport::EnableModeDSA() {}
void CLVViewport::DisableModeDSA() {}
void CLVViewport::ShowDSA(bool on) { on ? EnableModeDSA() : DisableModeDSA(); }
void CLVViewport::SetParamsDSA(int, int, const CDSASettings&) {}
void CLVViewport::SetLandscapeFactor(int) {}
CDlgDSA* CLVViewport::GetDialogDSA() { return nullptr; }

void CLVViewport::PostPopupMenu(CMenu* menu) { CUIViewport::PostPopupMenu(menu); }
void CLVViewport::OnNewImageLoaded() {}
void CLVViewport::ActivateAnnot(CVAnnot* annot) { CUIViewport::ActivateAnnot(annot); }
void CLVViewport::DeleteAnnot(CVAnnot* annot) { CUIViewport::DeleteAnnot(annot); }
void CLVViewport::OnActivate(bool active) { CUIViewport::OnActivate(active); }

void CLVViewport::SetSubtractContext(std::unique_ptr<CSubtractContext> context) { m_subtract = std::move(context); }
void CLVViewport::SetFilterDSA(bool) {}
void CLVViewport::ResetFilterDSA() {}
void CLVViewport::OnParamsDSAChanged() {}
void CLVViewport::ShowDialogDSA(const CVImageContext*, bool) {}
void CLVViewport::OnToggleSubtract() {}
void CLVViewport::OnUpdateToggleSubtract(CCmdUI*) {}
void CLVViewport::SetViewportFontFromRegistry() {}
CLVDeskTop* CLVViewport::GetLVDeskTop() const { return nullptr; }
void CLVViewport::GetActiveTabCards(RG<CLVTabCard*>* out) const { (void)out; }
void CLVViewport::OnPaint() { CUIViewport::OnPaint(); }

const CLVViewingAreaWnd::CButtonDef CLVViewingAreaWnd::BUTTONS[BUTTON_COUNT] = {
    {30133, 30024}, {30134, 30023}, {30135, 30026}, {30136, 30025}, {30118, 30004}, {30117, 30006}, {30514, 30008}};

CLVViewingAreaWnd::CLVViewingAreaWnd() = default;
CLVViewingAreaWnd::~CLVViewingAreaWnd() = default;
void CLVViewingAreaWnd::CreateButtons() { CUIViewingAreaWnd::CreateButtons(); }
