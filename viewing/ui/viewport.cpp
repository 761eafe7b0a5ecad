// The viewer's viewport: construction, the feature word, commands, filters,
// cutline clicks and tooltips; the menus are in viewportmenu.cpp, the export
// in viewportexport.cpp.
#include "viewing/ui/viewport.h"

#include "authority/permission.h"
#include "basecraft/eventlog.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvviewcmds.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/study.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/framework/desktopwnd.h"
#include "paneforge/framework/uiutils.h"
#include "paneforge/viewing/seriesarea.h"
#include "paneforge/viewing/stackview.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewingsubarea.h"
#include "pixelvane/annotcls.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"
#include "viewing/core/viewcommandhandler.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/dlgsavedisplay.h"

namespace {

// Connects menu commands, clicks and pointer moves on a viewport to the image it shows. The
// constructor narrows the popup feature word by the viewer permissions, while command states are
// worked out again at each update request. A filter choice goes from its command id through the
// image's filter set into a scoped command. Clicks and tooltips on cutlines share
// FindCutlineImage; a click then asks FindStackView where to show the image. Tooltip text is
// computed on mouse moves, kept in m_tooltipText and handed to the tip control by WindowProc when
// it asks.
constexpr int kLogUnknownFilter = 32286;
// How far from a cutline the pointer may be for its tooltip, in pixels.
constexpr UINT kPickDistance = 66;

// The feature bits a missing viewer permission takes away.
struct SFeature {
    int permission;
    unsigned long bits;
};
// One permission may own several bits: without CineOperation both the cine and the orientation bit
// go.
constexpr SFeature kFeatures[] = {
    {CViewModuleInfo::ExportToClipboard, CUIViewport::POPUP_COPY},
    {CViewModuleInfo::PrintToPaper, CUIViewport::POPUP_EXPORT},
    {CViewModuleInfo::CineOperation, CUIViewport::POPUP_CINE | CUIViewport::POPUP_ORIENTATION},
    {CViewModuleInfo::AnnotMeas, CUIViewport::POPUP_ANNOTATIONS},
    {CViewModuleInfo::StudyInfo, CUIViewport::POPUP_INFO},
};

} // namespace

// Messages not listed here go on to the map of CLVViewport. The filter handlers take the whole
// range 30244 to 30343, so a new filter with an id in that range needs no entry of its own.
BEGIN_MESSAGE_MAP(CViewport, CLVViewport)
ON_COMMAND(CViewport::kCmdExportImage, OnExportImage)
ON_UPDATE_COMMAND_UI(CViewport::kCmdExportImage, OnUpdateExportImage)
ON_COMMAND(CViewport::kCmdExportAvi, OnExportAvi)
ON_UPDATE_COMMAND_UI(CViewport::kCmdExportAvi, OnUpdateExportAvi)
ON_COMMAND(CViewport::kCmdSecondaryCapture, OnCreateSecondaryCapture)
ON_UPDATE_COMMAND_UI(CViewport::kCmdSecondaryCapture, OnUpdateCreateSecondaryCapture)
ON_COMMAND(CViewport::kCmdSaveDisplaySettings, OnSaveDisplaySettings)
ON_COMMAND(CViewport::kCmdReset, OnResetViewport)
ON_COMMAND_RANGE(CViewport::kCmdFirstFilter, CViewport::kCmdLastFilter, OnFilterCommand)
ON_UPDATE_COMMAND_UI_RANGE(CViewport::kCmdFirstFilter, CViewport::kCmdLastFilter, OnUpdateFilterCommand)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CViewport::CViewport() : m_tooltip(std::make_unique<CToolTipCtrl>()) {
    const CViewModuleInfo* info = CViewModuleInfo::Instance();
    // Starts from the mask the base class holds, so the loop can only take features away, never
    // add one.
    unsigned long mask = GetPopupMask();
    for (const SFeature& feature : kFeatures)
        if (!info->HasPermission(feature.permission)) mask &= ~feature.bits;
    SetPopupMask(mask);
    // Must be matched by the detach in the destructor, because the notifier is given a bare
    // pointer to this object.
    CUIMsgDeskTopHidden::AttachObserver(this);
    SetKeyImageMarking(true);
}

CViewport::~CViewport() {
    CUIMsgDeskTopHidden::DetachObserver(this);
    // The control object exists from construction on, but its window only after the first tooltip,
    // hence the test of the handle.
    if (m_tooltip && m_tooltip->GetSafeHwnd()) m_tooltip->DestroyWindow();
    m_tooltip.reset();
}

CUIViewingArea* CViewport::GetViewingArea(const CUIViewport* viewport) {
    CUISeriesArea* series = viewport ? viewport->GetSeriesArea() : nullptr;
    CUIViewingSubArea* sub = series ? series->GetViewingSubArea() : nullptr;
    return sub ? sub->GetViewingArea() : nullptr;
}

CVDesktop* CViewport::GetDesktop() const {
    CUIViewingArea* area = GetViewingArea(this);
    CUIDeskTop* desktop = area ? area->GetDeskTop() : nullptr;
    // The cast is not checked at run time: it relies on the desktop of a viewing area that holds a
    // CViewport being a CVDesktop.
    return desktop ? static_cast<CVDesktop*>(desktop) : nullptr;
}

void CViewport::AutoPinScout() {
    if (GetType() == typePinned) return;
    if (!CViewModuleInfo::Instance()->IsPinImage()) return;
    CUISeriesArea* series = GetSeriesArea();
    // A series area with exactly one child is left as it is, even when the pin setting is on.
    if (!series || series->GetAreaChildCount() == 1) return;
    if (!GetImageContext()) return;
    SetPin(true);
}

CString CViewport::GetAnnotTextPredefined(int id) const {
    return CViewModuleInfo::Instance()->GetPredefTextAnnot(id);
}

std::unique_ptr<CMenu> CViewport::CreateMenuAnnotTextPredefined() const {
    return CViewModuleInfo::Instance()->CreatePredefTextAnnotsMenu();
}

void CViewport::OnNotify(const CUIMsgDeskTopHidden&) { ShowDialogDSA(nullptr, false); }

// ---- commands ----------------------------------------------------------------------------

void CViewport::OnUpdateExportImage(CCmdUI* cmdUI) {
    // OnExportImage tests IsStatic() again, together with the viewer's own ExportToJPEG
    // permission, so enabling the entry here does not by itself guarantee an export.
    cmdUI->Enable(CPrincipalPermission::StudyExporter().Demand() && IsStatic());
}

// There is no IsStatic() condition as for images, because OnExportAvi starts a cine itself when
// none is present.
void CViewport::OnUpdateExportAvi(CCmdUI* cmdUI) { cmdUI->Enable(CPrincipalPermission::StudyExporter().Demand()); }

void CViewport::OnCreateSecondaryCapture() { CViewCommandHandler::Instance()->AddSecondaryCapture(this); }

void CViewport::OnUpdateCreateSecondaryCapture(CCmdUI* cmdUI) {
    if (!CPrincipalPermission::StudyModifier().Demand()) {
        cmdUI->Enable(FALSE);
        return;
    }
    // An empty pinned viewport has nothing to capture, and a cine can be captured only while
    // paused. A type not listed here leaves the command disabled.
    switch (GetType()) {
    case typeImage:
        cmdUI->Enable(TRUE);
        break;
    case typePinned:
        cmdUI->Enable(GetImageContext() != nullptr);
        break;
    case typeCine: {
        const CVCineContext* cine = GetCineContext();
        cmdUI->Enable(cine && cine->IsCinePaused());
        break;
    }
    default:
        cmdUI->Enable(FALSE);
    }
}

void CViewport::OnSaveDisplaySettings() {
    CSaveDisplaySettings dialog(this);
    dialog.DoModal();
}

void CViewport::OnResetViewport() { ProcessScopedCommand(std::make_unique<CUIViewCmdReset>(false)); }

// ---- filters -----------------------------------------------------------------------------

void CViewport::OnFilterCommand(UINT id) { ApplyFilter(id); }

void CViewport::ApplyFilter(UINT id) {
    CVImageContext* context = GetImageContext();
    if (!context) return;
    const CLVFilterSet* set = CLVFilterMgr::Instance()->FindFilterSet(context->GetImage());
    // Stays null for the reset id and goes into the command like that; OnUpdateFilterCommand
    // likewise reads a null current filter as the reset state.
    ref_ptr<const CVFilter> filter;
    if (id != set->GetFilterResetId()) {
        const CVFilter* found = set->FindFilter(static_cast<unsigned long>(id));
        if (!found) {
            // The message map lets the whole id range through, while a set knows only its own
            // filters, so an id in between can arrive here.
            NGEventLog::Log(NGEventLog::Warning, kLogUnknownFilter,
                            NGEventLog::CMessage(L"Unknown filter: %1") << static_cast<unsigned>(id));
            return;
        }
        filter = ref_ptr<const CVFilter>(found);
    }
    // The command has to run before the two refreshes, since they are there to show its result.
    ProcessScopedCommand(std::make_unique<CLVViewCmdFilter>(context, filter));
    UpdateInfoWindows();
    context->InvalidateSurface();
}

void CViewport::OnUpdateFilterCommand(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    const ref_ptr<const CVFilter> current = context ? context->GetFilter() : ref_ptr<const CVFilter>();
    if (current) {
        const CLVFilterSet* set = CLVFilterMgr::Instance()->FindFilterSet(context->GetImage());
        // Compares filter objects, not names. An id the set does not know gives null, which cannot
        // equal the non-null current filter, so such an entry is never marked.
        cmdUI->SetRadio(set->FindFilter(static_cast<unsigned long>(cmdUI->m_nID)) == current.get());
    } else {
        // Also reached without an image context, so an empty viewport shows the reset entry as
        // chosen.
        cmdUI->SetRadio(cmdUI->m_nID == CLVFilterMgr::Instance()->GetFilterResetId());
    }
}

// ---- cutlines ----------------------------------------------------------------------------

CDImage* CViewport::FindCutlineImage(CVAnnot* annot, CPoint point) const {
    CVImageContext* context = GetStaticContext();
    // The type test is what makes the static_cast below valid.
    if (!context || !annot || annot->GetType() != NVAnnot::TYPE_CUTLINESET) return nullptr;
    auto* set = static_cast<CVAnnotCLS*>(annot);
    // The image depends on the point, since one set holds many lines, while the series is the same
    // for the whole set. The lookup stays in the context's own study.
    const CGUID image = set->GetIntersectImageUID(point);
    const CGUID series = set->GetSeriesUID();
    CDStudy* study = context->GetStudy();
    return study ? study->FindImage(series, image) : nullptr;
}

// Returns true once a frame selection was requested, and false when the annotation gives no image
// or no stack view is found.
bool CViewport::OnAnnotClick(CVAnnot* annot, CPoint point) {
    CDImage* image = FindCutlineImage(annot, point);
    if (!image) return false;
    IStackView* view = FindStackView(image);
    if (!view) return false;
    view->SelectFrame(image, 0);
    return true;
}

// Prefers the first view that can select the image, then the first candidate, then the viewport's
// own view. With views own, A and B, own not counting, an image only B can select gives B, and one
// that none can select gives A. The caller may thus get a view that did not confirm the image.
IStackView* CViewport::FindStackView(const CDImage* image) const {
    IStackView* own = GetStackView();
    CUIViewingArea* area = GetViewingArea(this);
    RG<IStackView*> views;
    if (area) area->GetAllStackViews(&views);
    const CUISeriesArea* series = GetSeriesArea();
    // The viewport's own stack competes only when it is pinned beside normal viewports of the same
    // series area; otherwise it is just the last resort.
    const bool ownCounts = GetType() == typePinned && series && series->GetNormalViewportCount() != 0;
    IStackView* first = nullptr;
    for (int i = 0; i < views.GetSize(); ++i) {
        IStackView* view = views[i];
        if (view == own && !ownCounts) continue;
        if (!first) first = view;
        if (view->CanSelectFrame(image, 0)) return view;
    }
    return first ? first : own;
}

// ---- tooltips ----------------------------------------------------------------------------

CString CViewport::GetTooltipText(CPoint point) const {
    if (GetState() != stateIdle || !GetStaticContext()) return CString();
    CString text = GetKeyImageTooltip(point);
    // A key note with an empty description falls through to the cutline too.
    if (text.IsEmpty()) text = GetCutlineTooltip(point);
    return text;
}

CString CViewport::GetKeyImageTooltip(CPoint point) const {
    CVImageContext* context = GetStaticContext();
    CUIViewingArea* area = GetViewingArea(this);
    CUIViewingMgr* mgr = area ? area->GetViewingMgr() : nullptr;
    CDStudy* study = context ? context->GetStudy() : nullptr;
    if (!mgr || !study) return CString();
    CDKeyNote* note = mgr->GetActiveKeyNote(study);
    // The test is by frame: a note that references another frame of the same image gives no text.
    if (!note || !note->IsFrameReferenced(context->GetImage(), context->GetFrameIndex())) return CString();
    CVSurface* surface = GetSurface();
    if (!surface || !surface->GetIconRect(2).PtInRect(point)) return CString();
    return note->GetDescription();
}

CString CViewport::GetCutlineTooltip(CPoint point) const {
    CVImageContext* context = GetStaticContext();
    if (!context || context->GetCutlinesShow() == 2) return CString();
    // Only the closest annotation is considered. If it is not a cutline set, FindCutlineImage
    // returns null and no farther one is tried.
    const ref_ptr<CVAnnot> annot = GetClosestAnnot(point, kPickDistance);
    const CDImage* image = FindCutlineImage(annot.get(), point);
    return image ? NLVUilUtils::GetImageLabel(image) : CString();
}

CString CViewport::GetShownTooltip() const {
    return m_tooltipCreated && m_tooltip ? m_tooltip->GetShownText() : CString();
}

void CViewport::OnMouseMove(UINT flags, CPoint point) {
    const CString text = GetTooltipText(point);
    if (text.IsEmpty()) {
        // The tip is only switched off, so its window and tool serve the next text.
        if (m_tooltipCreated) m_tooltip->Activate(FALSE);
        CUIViewport::OnMouseMove(flags, point);
        return;
    }
    if (!m_tooltipCreated) {
        m_tooltipCreated = m_tooltip->Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX) != FALSE;
        // The flag stays false after a failure, so the next move with a text tries again.
        if (!m_tooltipCreated) return;
        TOOLINFOW info;
        // With this flag uId is a window handle and the whole viewport is one tool, so no
        // rectangle has to follow the cutlines or the icon.
        info.uFlags = TTF_IDISHWND;
        info.hwnd = GetSafeHwnd();
        info.uId = reinterpret_cast<UINT_PTR>(GetSafeHwnd());
        // Makes the control ask for its text by TTN_NEEDTEXTW, so the text can change without
        // changing the tool.
        info.lpszText = LPSTR_TEXTCALLBACKW;
        m_tooltip->AddTool(info);
    }
    // Stored before the tip is activated and updated, because either may request the text, which
    // WindowProc answers from this member.
    m_tooltipText = text;
    m_tooltip->Activate(TRUE);
    m_tooltip->Update();
}

LRESULT CViewport::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam && m_tooltipCreated) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // The sender is compared as well, so that requests from other tooltip controls go on to
        // the base class.
        if (header->code == TTN_NEEDTEXTW && header->hwndFrom == m_tooltip->GetSafeHwnd()) {
            // The control receives a pointer into the string, not a copy, so the text must outlive
            // this call; a local string would not.
            reinterpret_cast<NMTTDISPINFOW*>(lParam)->lpszText = const_cast<wchar_t*>(m_tooltipText.GetString());
            return 0;
        }
    }
    return CLVViewport::WindowProc(message, wParam, lParam);
}
