// The application viewport: construction and destruction, the font, the
// popup menu, painting, annotations and cine; the subtraction mode lives in
// lvviewportdsa.cpp.
#include "common/desktop/lvviewport.h"

#include "basecraft/gkey.h"
#include "common/desktop/lvdesktop.h"
#include "common/desktop/lvtabcard.h"
#include "common/imagesettings/subtractcontext.h"
#include "common/services/commonmoduleinfo.h"
#include "common/services/moduleprotocol.h"
#include "modelcore/image.h"
#include "paneforge/viewing/cinecontroller.h"
#include "paneforge/viewing/contextstack.h"
#include "paneforge/viewing/viewingarea.h"
#include "pixelvane/annotviewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/digo.h"
#include "widgetry/fontinfo.h"

BEGIN_MESSAGE_MAP(CLVViewport, CUIViewport)
ON_WM_PAINT()
ON_COMMAND(CLVViewport::ID_TOGGLE_SUBTRACT, OnToggleSubtract)
ON_UPDATE_COMMAND_UI(CLVViewport::ID_TOGGLE_SUBTRACT, OnUpdateToggleSubtract)
END_MESSAGE_MAP()

CLVViewport::CLVViewport() { SetViewportFontFromRegistry(); }

CLVViewport::~CLVViewport() {
    // Observers may still ask the viewport for its subtraction here.
    NotifyObservers(CLVMsgViewportDestroy());
    // A dialog left bound to a viewport that is gone would act on freed memory.
    DestroyOwnDialogDSA();
    m_subtract.reset();
}

void CLVViewport::SetViewportFontFromRegistry() {
    // Without stored annotation settings the font stays as built here: Arial, size 140, white.
    CCtlFontInfo font(L"Arial", 140, NCtlDigo::COLOR_WHITE, true);
    CGKey settings;
    if (CVAnnotViewport::GetViewportAnnotSettings(&settings)) font.RestoreFromRegistry(settings, CString(), CString());
    // Black letters would vanish on the black background of most images.
    if (font.GetColor() == NCtlDigo::COLOR_BLACK) font.SetColor(NCtlDigo::COLOR_WHITE);
    SetFontInfo(font);
}

// The cast gives null for no desktop and for a desktop of another class, so callers test the
// result.
CLVDeskTop* CLVViewport::GetLVDeskTop() const { return dynamic_cast<CLVDeskTop*>(GetUIDeskTop()); }

void CLVViewport::GetActiveTabCards(RG<CLVTabCard*>* out) const {
    if (CLVDeskTop* desktop = GetLVDeskTop()) desktop->GetActiveTabCards(out);
}

// The base class paints first, then the cards follow the active viewport. This runs on each paint,
// so a card that invalidated the viewport from UpdateFromViewport would set off the next paint.
void CLVViewport::OnPaint() {
    CUIViewport::OnPaint();
    if (!IsActive()) return;
    RG<CLVTabCard*> cards;
    GetActiveTabCards(&cards);
    for (CLVTabCard* card : cards) card->UpdateFromViewport(this);
}

void CLVViewport::PostPopupMenu(CMenu* menu) {
    CUIViewport::PostPopupMenu(menu);
    if (!g_pEventDispatcher || !menu) return;
    const CLVDeskTop* desktop = GetLVDeskTop();
    const int origin = desktop ? desktop->GetModuleOrigin() : MODULE_ORIGIN_NONE;
    g_pEventDispatcher->OnInitPopupMenu(origin, MENU_ORIGIN_VIEWPORT, menu, nullptr, true);
}

// ActivateAnnotInfoWindow also closes the unpinned windows of other annotations. An annotation
// without a window of its own skips that call, so activating one leaves the open windows as they
// are.
void CLVViewport::ActivateAnnot(CVAnnot* annot) {
    if (HasInfoWindow(annot)) ActivateAnnotInfoWindow(annot);
    CUIViewport::ActivateAnnot(annot);
}

// The window is found by its annotation pointer, so it is closed before the base class gets to
// delete the annotation.
void CLVViewport::DeleteAnnot(CVAnnot* annot) {
    DestroyAnnotInfoWindow(annot);
    CUIViewport::DeleteAnnot(annot);
}

ref_ptr<CUIContextStack> CLVViewport::SetCineController(std::unique_ptr<CUICineController> controller) {
    // The cine context is read before the move below, which leaves controller empty. A null
    // controller goes straight to the base class.
    if (m_subtract && controller) m_subtract->DeselectMaskFramesFromCine(controller->GetCineContext());
    return CUIViewport::SetCineController(std::move(controller));
}

// The type decides first: a cine viewport may play even a single image, a pinned one may not. For
// other types the area must allow a new cine, have no cine link, and the stack must hold two
// images or more: a stack of 1 gives false, one of 2 gives true.
bool CLVViewport::IsCineAllowedImpl() const {
    if (!GetImageContext()) return false;
    if (GetType() == typeCine) return true;
    if (GetType() == typePinned) return false;
    CUIViewingArea* area = GetViewingArea();
    if (!area || !area->IsNewCineAllowed()) return false;
    const ref_ptr<CUIContextStack> stack = const_cast<CLVViewport*>(this)->GetContextStack();
    return stack && stack->GetCount() >= 2 && !area->GetCineLink();
}

ref_ptr<CVImageContext> CLVViewport::GetImageContextForPrinting() {
    return ref_ptr<CVImageContext>(GetStaticContext());
}
