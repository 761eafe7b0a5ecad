// The viewport's annotation work: creating annotations from the command
// table and placing, moving and deleting them with the mouse, their text,
// font and line style, their own popup menu, masks, the window region and
// the annotation display switches. Changes the user can undo go through
// the annotation and view commands.
#include "paneforge/viewing/viewport.h"

#include "authority/permission.h"
#include "inkmarks/annotsettings.h"
#include "modelcore/image.h"
#include "modelcore/modalitylut.h"
#include "modelcore/windowlevel.h"
#include "paneforge/framework/calibrationutils.h"
#include "paneforge/framework/dlginputtext.h"
#include "paneforge/viewing/viewannotcmds.h"
#include "paneforge/viewing/viewcmds.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewportids.h"
#include "paneforge/viewing/viewportxa.h"
#include "pixelvane/annot.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/langtable.h"
#include "pixelvane/statistics.h"
#include "widgetry/messageboxes.h"
#include "widgetry/msgstr.h"

namespace Ids = NViewportIds;

namespace NViewportAnnot {

// Compares the DICOM SOP class UID for exact equality with two X-ray angiographic storage classes.
// A longer UID that merely begins with one of them does not match, and a null image counts as not
// angiographic.
bool IsAngiography(const CDImage* image) {
    if (!image) return false;
    const CString uid = image->GetClassUID().ToString();
    return uid == L"1.2.840.10008.5.1.4.1.1.12.1" || uid == L"1.2.840.10008.5.1.4.1.1.12.3";
}

// Returns true at once, without a box, when the image has no warnings. Otherwise only OK lets the
// caller go on; Cancel or closing the box returns false. Both CreateAnnot and DoCalibration stop
// on false.
bool ConfirmCalibrationWarnings(const CDImage* image, CWnd* parent) {
    RG<CString> warnings;
    NCalibrationUtils::GetCalibrationWarnings(image, warnings);
    const CString text = NCalibrationUtils::ConcatenateWarnings(warnings);
    if (text.IsEmpty()) return true;
    return NUIWndUtils::MessageBoxW(text, Ids::TEXT_CALIBRATION_WARNINGS, Ids::BOX_OKCANCEL | Ids::BOX_ICONEXCLAMATION,
                                    parent) == IDOK;
}

} // namespace NViewportAnnot

// ---- creating and placing -------------------------------------------------------------

bool CUIViewport::CreateAnnot(NVAnnot::EType type, NVAnnot::EROIType role, const CString& text) {
    CVImageContext* context = GetStaticContext();
    if (!context) return false;
    // The range test relies on the enum order: the region shapes must stay contiguous from
    // TYPE_RECTANGLE to TYPE_FREEHAND. Only the shape is tested, not the role, so a mask or window
    // rectangle on an angiography image asks for confirmation too.
    const bool measures = type == NVAnnot::TYPE_DISTANCE ||
                          (type >= NVAnnot::TYPE_RECTANGLE && type <= NVAnnot::TYPE_FREEHAND);
    if (measures && NViewportAnnot::IsAngiography(context->GetImage()) &&
        !NViewportAnnot::ConfirmCalibrationWarnings(context->GetImage(), this))
        return false;
    ref_ptr<CVAnnot> annot = CVAnnot::CreateInstance(type, role);
    if (!annot) return false;
    // An empty text means that the caller has none to give, so whatever text the new instance
    // starts with is kept.
    if (!text.IsEmpty()) annot->SetText(text);
    StartAnnot(annot);
    return true;
}

// The waiting state carries the annotation with no start point yet. OnCalibrate enters here
// directly, since it builds its own line with a callback and does not need CreateAnnot.
void CUIViewport::StartAnnot(ref_ptr<CVAnnot> annot) { SetState(stateAnnotWaiting, POINT_NIL, annot.get()); }

// The answer comes from the viewport under the point, which need not be this one. A shutter must
// meet the stricter CanCreateShutter, which also refuses a second shutter in the same context.
bool CUIViewport::CanPositionAnnot(CVAnnot* annot, CPoint point) const {
    if (!annot) return false;
    const CUIViewport* target = GetViewportFromPoint(point);
    if (!target) return false;
    return annot->IsShutter() ? target->CanCreateShutter() : target->CanCreateAnnotation();
}

void CUIViewport::PositionAnnot(CVAnnot* annot, CPoint point) {
    if (!annot) {
        MessageBeep(Ids::BOX_ICONWARNING);
        return;
    }
    if (!CanCreateAnnotation()) return;
    // Activation comes before the context is fetched, so the context used below is the one the
    // viewport has once it is active.
    Activate(true);
    CVImageContext* context = GetImageContext();
    if (!context) return;
    // The annotation gets its position before the create command is stored, so the command
    // receives one that is already placed. It is activated last, once it has been handed to the
    // command.
    annot->SetInitialScreenPos(context, point, 0);
    StoreCommand(std::make_unique<CUIViewAnnotCmdCreate>(annot));
    ActivateAnnot(annot);
}

void CUIViewport::MoveAnnot(CVAnnot* annot, int dx, int dy) {
    if (!annot) return;
    // The state still holds the point the move started from.
    annot->Move(CSize(dx, dy), m_statePoint);
    ActivateAnnot(annot);
}

// One edit command is stored here for the whole drag, before any movement. MoveAnnot stores none,
// so a drag of fifty mouse steps does not leave fifty commands behind. Without a static context
// there is nothing to edit and the state is reset.
void CUIViewport::StartMoveAnnot(CVAnnot* annot) {
    ActivateAnnot(annot);
    if (GetStaticContext())
        StoreCommand(std::make_unique<CUIViewAnnotCmdEdit>(annot));
    else
        ResetState();
}

void CUIViewport::StopMoveAnnot(CVAnnot* annot) {
    if (!annot) return;
    // Completing the move can run the annotation's callback, and the calibration line's callback
    // removes the line from its context. This reference keeps the object alive for the calls that
    // follow.
    ref_ptr<CVAnnot> hold(annot);
    annot->OnMoveCompleted();
    // The context is read after OnMoveCompleted because the annotation may have left it by then.
    // Beyond this point only a window region goes on, to set the window from the pixels it covers.
    CVImageContext* context = annot->GetImageContext();
    if (!context || annot->GetROIType() != NVAnnot::ROI_WINDOW) return;
    CVStatistics statistics;
    if (!annot->ComputeStatistics(&statistics)) return;
    // A region that covers no pixels has no usable minimum or maximum, so both fall back to 0 and
    // the window becomes 0 to 1. With pixels from 40 to 200 it becomes 40 to 201.
    const double minimum = statistics.m_count ? statistics.m_min : 0.0;
    const double maximum = statistics.m_count ? statistics.m_max : 0.0;
    // The upper bound is exclusive: one modality unit above the brightest
    // pixel keeps that pixel inside the window, whatever the rescale slope.
    SetWindowLevel(CDWindowLevel(CDMinMaxPrime(minimum, maximum + 1), WT_DERIVED, CString()), false);
}

void CUIViewport::FixatePoint(CVAnnot* annot, CPoint point) {
    (void)point;
    if (annot) annot->FixatePoint();
}

// The state is reset even for a null annotation, so the viewport never stays in a state that was
// entered for the deletion.
void CUIViewport::DeleteAnnot(CVAnnot* annot) {
    if (annot) StoreCommand(std::make_unique<CUIViewAnnotCmdDelete>(annot));
    ResetState();
}

void CUIViewport::EditAnnotText(CVAnnot* annot) {
    if (!annot) return;
    // The modal dialog runs its own message loop, during which other owners may release the
    // annotation. The reference keeps it valid until the text is set; Cancel leaves the text as it
    // was.
    ref_ptr<CVAnnot> hold(annot);
    CUIDlgInputText dialog(annot->GetText(), CUIMsgStr(Ids::TEXT_EDIT_ANNOT_TEXT, 0).ToString(), this);
    if (dialog.DoModal() == IDOK) annot->SetText(dialog.GetText());
}

// Takes the point in client coordinates, while TrackPopupMenu wants screen coordinates. Without
// TPM_RETURNCMD the result tells whether the menu was shown, not whether an item was chosen; the
// choice reaches this window as a command message, and its handler finds the annotation in
// m_stateAnnot.
bool CUIViewport::DisplayAnnotPopupMenu(CVAnnot* annot, CPoint point) {
    if (!annot) return false;
    std::unique_ptr<CMenu> menu = annot->CreatePopupMenu();
    if (!menu) return false;
    CPoint screen = point;
    ClientToScreen(&screen);
    const BOOL tracked = menu->TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, this);
    menu->DestroyMenu();
    return tracked != FALSE;
}

// ---- creation commands ----------------------------------------------------------------

void CUIViewport::OnCreateAnnotMarker() { CreateAnnot(NVAnnot::TYPE_MARKER, NVAnnot::ROI_NONE, CString()); }
void CUIViewport::OnCreateAnnotText() { CreateAnnot(NVAnnot::TYPE_TEXT, NVAnnot::ROI_NONE, CString()); }
void CUIViewport::OnCreateAnnotProbe() { CreateAnnot(NVAnnot::TYPE_PROBE, NVAnnot::ROI_NONE, CString()); }
void CUIViewport::OnCreateAnnotDistance() { CreateAnnot(NVAnnot::TYPE_DISTANCE, NVAnnot::ROI_NONE, CString()); }
void CUIViewport::OnCreateAnnotProfile() { CreateAnnot(NVAnnot::TYPE_PROFILE, NVAnnot::ROI_NONE, CString()); }
void CUIViewport::OnCreateAnnotAngle() { CreateAnnot(NVAnnot::TYPE_ANGLE, NVAnnot::ROI_NONE, CString()); }
void CUIViewport::OnCreateAnnotCOBB() { CreateAnnot(NVAnnot::TYPE_COBB, NVAnnot::ROI_NONE, CString()); }
void CUIViewport::OnCreateAnnotROIBox() { CreateAnnot(NVAnnot::TYPE_RECTANGLE, NVAnnot::ROI_MEASURE, CString()); }
void CUIViewport::OnCreateAnnotROIEllipse() {
    CreateAnnot(NVAnnot::TYPE_ELLIPSE_REGION, NVAnnot::ROI_MEASURE, CString());
}
void CUIViewport::OnCreateAnnotROIPolygon() { CreateAnnot(NVAnnot::TYPE_POLYGON, NVAnnot::ROI_MEASURE, CString()); }
void CUIViewport::OnCreateAnnotROIFreehand() { CreateAnnot(NVAnnot::TYPE_FREEHAND, NVAnnot::ROI_MEASURE, CString()); }

void CUIViewport::OnUpdateAnnotations(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    // The permission is demanded last, so it is asked for only when the context, the display
    // switch and the viewport already allow an annotation.
    cmdUI->Enable(context && context->GetShowImageAnnots() && CanCreateAnnotation() &&
                  CPrincipalPermission(L"StudyModifier").Demand());
}

void CUIViewport::OnAnnotTextPredefined(UINT id) {
    const CString text = GetAnnotTextPredefined(static_cast<int>(id));
    // An id without a predefined text is ignored; passing the empty text on would start a plain
    // text annotation instead.
    if (!text.IsEmpty()) CreateAnnot(NVAnnot::TYPE_TEXT, NVAnnot::ROI_NONE, text);
}

// ---- masks and the window region --------------------------------------------------------

bool CUIViewport::CanCreateShutter() const {
    if (!CanCreateAnnotation()) return false;
    CVImageContext* context = GetImageContext();
    // A context takes one shutter at a time, and none while its shutter state is SHUTTER_NONE. The
    // mask commands are enabled by this same test.
    return context && !context->GetShutter() && context->GetShutterState() != NVAnnot::SHUTTER_NONE;
}

// The menu command gives the shape and the current mask type gives the role, so the same box
// command makes either a shutter or an inverted window region. With maskNone nothing is started.
bool CUIViewport::CreateMask(NVAnnot::EType type) {
    switch (GetMaskType()) {
    case maskShutter: return CreateAnnot(type, NVAnnot::ROI_SHUTTER, NVLanguageTable::GetString(LE_SHUTTER));
    case maskInvertedWindowROI:
        return CreateAnnot(type, NVAnnot::ROI_INV_WINDOW, NVLanguageTable::GetString(LE_INVERTED_WINDOW));
    default: return false;
    }
}

void CUIViewport::OnCreateMaskBox() { CreateMask(NVAnnot::TYPE_RECTANGLE); }
void CUIViewport::OnCreateMaskEllipse() { CreateMask(NVAnnot::TYPE_ELLIPSE_REGION); }
void CUIViewport::OnCreateMaskPolygon() { CreateMask(NVAnnot::TYPE_POLYGON); }
void CUIViewport::OnCreateMaskFreehand() { CreateMask(NVAnnot::TYPE_FREEHAND); }
void CUIViewport::OnUpdateMasks(CCmdUI* cmdUI) { cmdUI->Enable(CanCreateShutter()); }

// Only starts the drawing of the rectangle. The window itself is set in StopMoveAnnot, which
// recognises the annotation by its ROI_WINDOW role.
bool CUIViewport::DoWindowROI() {
    if (GetActiveViewport() != this) return false;
    return CreateAnnot(NVAnnot::TYPE_RECTANGLE, NVAnnot::ROI_WINDOW, NVLanguageTable::GetString(LE_WINDOW));
}

// The mask type is kept in the viewing manager, not in the viewport, so viewports with the same
// manager share one choice. Without a manager it reads as maskNone.
EUIMaskType CUIViewport::GetMaskType() {
    CUIViewingMgr* manager = GetViewingMgr();
    return manager ? manager->GetViewportMaskType() : maskNone;
}

void CUIViewport::SetMaskType(EUIMaskType type) {
    CUIViewingMgr* manager = GetViewingMgr();
    if (!manager || manager->GetViewportMaskType() == type) return;
    manager->SetViewportMaskType(type);
    UpdateControls();
}

void CUIViewport::OnMaskTypeShutter() { SetMaskType(maskShutter); }
void CUIViewport::OnMaskTypeInvWindowROI() { SetMaskType(maskInvertedWindowROI); }

void CUIViewport::OnUpdateMaskType(CCmdUI* cmdUI) {
    CVImageContext* context = GetStaticContext();
    cmdUI->Enable(context && !context->GetShutter());
    const EUIMaskType type = GetMaskType();
    // Any id other than MASK_TYPE_SHUTTER is taken for the inverted window item. With maskNone
    // neither item is marked.
    cmdUI->SetRadio(cmdUI->m_nID == Ids::MASK_TYPE_SHUTTER ? type == maskShutter : type == maskInvertedWindowROI);
}

void CUIViewport::SetShutterState(NVAnnot::EShutterState state) {
    ProcessScopedCommand(std::make_unique<CUIViewCmdShutterState>(state));
    // The blend context, if there is one, is given the same state directly, apart from the command
    // above.
    if (CVImageContext* blend = GetBlendContext()) blend->SetShutterState(state);
}

void CUIViewport::OnMaskStateNone() { SetShutterState(NVAnnot::SHUTTER_NONE); }
void CUIViewport::OnMaskStateShow() { SetShutterState(NVAnnot::SHUTTER_SHOW); }
void CUIViewport::OnMaskStateActivate() { SetShutterState(NVAnnot::SHUTTER_ACTIVATE); }

void CUIViewport::OnUpdateMaskState(CCmdUI* cmdUI) {
    CVImageContext* context = GetStaticContext();
    const int state = context ? context->GetShutterState() : NVAnnot::SHUTTER_NONE;
    // The menu ids must follow MASK_STATE_NONE in the order of the enum values, with SHUTTER_NONE
    // equal to 0. The id MASK_STATE_NONE + 1 gives 1 and is marked when the state has the value 1.
    cmdUI->SetRadio(static_cast<int>(cmdUI->m_nID - Ids::MASK_STATE_NONE) == state);
}

// ---- display switches ------------------------------------------------------------------

void CUIViewport::SetAnnotLevel(EVAnnotLevel level) {
    if (!GetImageContext()) return;
    ProcessScopedCommand(std::make_unique<CUIViewCmdAnnotLevel>(level));
}

void CUIViewport::OnAnnotLevelNone() { SetAnnotLevel(ANNOT_LEVEL_NONE); }
void CUIViewport::OnAnnotLevelBasic() { SetAnnotLevel(ANNOT_LEVEL_BASIC); }
void CUIViewport::OnAnnotLevelFull() { SetAnnotLevel(ANNOT_LEVEL_FULL); }

void CUIViewport::OnUpdateAnnotLevel(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    const int level = context ? context->GetAnnotLevel() : ANNOT_LEVEL_NONE;
    // Uses the same offset scheme as the mask states: the level ids must be consecutive and in the
    // order of the EVAnnotLevel values, starting at 0.
    cmdUI->SetRadio(static_cast<int>(cmdUI->m_nID - Ids::ANNOT_LEVEL_NONE) == level);
}

// The command carries the wanted value, not a request to toggle. The value is the opposite of what
// this viewport's context shows now, and the other display switches below work the same way.
void CUIViewport::OnAnnotImage() {
    if (CVImageContext* context = GetImageContext())
        ProcessScopedCommand(std::make_unique<CUIViewCmdShowImageAnnots>(!context->GetShowImageAnnots()));
}

void CUIViewport::OnUpdateAnnotImage(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    cmdUI->SetCheck(context && context->GetShowImageAnnots() ? 1 : 0);
    cmdUI->Enable(TRUE);
}

void CUIViewport::OnAnnotShowOverlays() {
    if (CVImageContext* context = GetImageContext())
        ProcessScopedCommand(std::make_unique<CUIViewCmdShowOverlays>(!context->GetShowOverlays()));
}

void CUIViewport::OnUpdateAnnotShowOverlays(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    cmdUI->SetCheck(context && context->GetShowOverlays() ? 1 : 0);
    cmdUI->Enable(context && context->GetImage() && context->GetImage()->HasOverlays());
}

void CUIViewport::OnAnnotShowLabels() {
    if (CVImageContext* context = GetImageContext())
        ProcessScopedCommand(std::make_unique<CUIViewCmdShowAnnotLabels>(!context->GetShowAnnotLabels()));
}

void CUIViewport::OnUpdateAnnotShowLabels(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    cmdUI->SetCheck(context && context->GetShowAnnotLabels() ? 1 : 0);
    // Labels belong to the image annotations, so the item is disabled while those are hidden,
    // though its check mark still shows the stored setting.
    cmdUI->Enable(context && context->GetShowImageAnnots());
}

void CUIViewport::OnAnnotShowUserInfo() {
    if (CVImageContext* context = GetImageContext())
        ProcessScopedCommand(std::make_unique<CUIViewCmdShowAnnotUserInfo>(!context->GetShowAnnotUserInfo()));
}

void CUIViewport::OnUpdateAnnotShowUserInfo(CCmdUI* cmdUI) {
    CVImageContext* context = GetImageContext();
    cmdUI->SetCheck(context && context->GetShowAnnotUserInfo() ? 1 : 0);
    cmdUI->Enable(context && context->GetShowImageAnnots());
}

// Whether the caliper shows is asked for the current annotation level, so the value being inverted
// is the one that applies at that level.
void CUIViewport::OnAnnotShowCaliper() {
    if (CVImageContext* context = GetImageContext())
        ProcessScopedCommand(
            std::make_unique<CUIViewCmdShowAnnotCaliper>(!context->GetShowCaliper(context->GetAnnotLevel())));
}

// ---- one annotation's popup menu ---------------------------------------------------------

void CUIViewport::OnAnnotShowInfo() {
    ActivateAnnot(m_stateAnnot.get());
    ResetState();
}

void CUIViewport::OnAnnotEditText() {
    // The local reference keeps the annotation alive even if the viewport's state changes while
    // the dialog is open.
    ref_ptr<CVAnnot> annot = m_stateAnnot;
    if (annot) EditAnnotText(annot.get());
}

void CUIViewport::OnAnnotDelete() {
    ref_ptr<CVAnnot> annot = m_stateAnnot;
    if (annot) DeleteAnnot(annot.get());
}

void CUIViewport::OnAnnotFont() {
    ref_ptr<CVAnnot> annot = m_stateAnnot;
    if (annot) {
        CCtlFontInfo font(annot->GetFontInfo());
        // A command is stored only if the dialog was confirmed and the font really differs, so
        // confirming an unchanged font adds no command. The dialog works on a copy, which leaves
        // the annotation untouched until then.
        if (CCtlFontInfo::DoModalDialog(&font, this, 256) && !font.IsEqual(annot->GetFontInfo()))
            StoreCommand(std::make_unique<CUIViewAnnotCmdFont>(annot.get(), font));
    }
    ResetState();
}

void CUIViewport::OnAnnotLineStyle(UINT id) {
    // The style is the distance from the first id, so ANNOT_LINE_STYLE_FIRST + 2 selects style 2.
    // The command acts only while the state is that of an open annotation menu; the state is reset
    // in either case.
    if (m_state == stateAnnotMenu && m_stateAnnot)
        StoreCommand(std::make_unique<CUIViewAnnotCmdStyle>(m_stateAnnot.get(),
                                                            static_cast<int>(id - Ids::ANNOT_LINE_STYLE_FIRST)));
    ResetState();
}

void CUIViewport::OnAnnotKeepForAll() {
    if (m_stateAnnot) CAnnotSettings::Get()->KeepSettingsForAllTypes(m_stateAnnot.get());
    NUIWndUtils::MessageBoxW(Ids::TEXT_SETTINGS_KEPT_ALL, Ids::TEXT_SETTINGS_CAPTION, 0, this);
    ResetState();
}

void CUIViewport::OnAnnotKeepForSameType() {
    CString name;
    if (m_stateAnnot) {
        CAnnotSettings::Get()->KeepSettingsForSameType(m_stateAnnot.get());
        // The name depends on the role as well as the shape. It is copied before the message box
        // opens, so the text does not need the annotation afterwards.
        name = CVAnnot::GetTypeName(m_stateAnnot->GetType(), m_stateAnnot->GetROIType());
    }
    NUIWndUtils::MessageBoxW(CUIMsgStr(Ids::TEXT_SETTINGS_KEPT_TYPE, 0).ToString() + name,
                             Ids::TEXT_SETTINGS_CAPTION, 0, this);
    ResetState();
}
