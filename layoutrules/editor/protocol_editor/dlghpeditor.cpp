/*
 * Runs a modal dialog that edits one hanging protocol through clicks on a miniature of its layout.
 * The constructor builds m_protocol from two texts, and m_layout refers to that protocol's layout,
 * so whatever replaces one must renew the other. A mode button sets m_editMode; a left click in
 * the miniature then takes over the fields, clones the layout for undo and has ApplyEditMode
 * change the area under the point. OnPaint sets m_drawRect, which the hit tests rely on. OK goes
 * through Validate, which writes the layout modes and the name, and the caller afterwards fetches
 * the result as texts.
 */
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"

#include "layoutrules/dicominfo.h"
#include "layoutrules/editor/manager/hpmgrlist.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "layoutrules/treedef.h"
#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "widgetry/bundlecursor.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace NHPEditorIds;

namespace {

// Message-box flags: the question's buttons and the icons.
constexpr unsigned kYesNo = 0x04;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconExclamation = 0x30;

// In characters and inclusive: CheckName accepts 150 and refuses 151.
constexpr int kMaxNameLength = 150;

// Per edit mode: its button, the button's picture and the cursor over the miniature.
struct SModeResources {
    int button;
    UINT bitmap;
    UINT cursor;
};
// The position in this table is the value of the edit mode, so its order has to follow the mode
// constants. The button ids do not rise with it: entry 10 has button 19504 and entry 14 has 19501.
constexpr SModeResources kModes[] = {
    {19491, 19553, 19615}, {19492, 19554, 19616}, {19493, 19555, 19617}, {19494, 19556, 19618},
    {19495, 19557, 19619}, {19496, 19558, 19620}, {19497, 19559, 19621}, {19498, 19560, 19622},
    {19499, 19561, 19623}, {19500, 19562, 19624}, {19504, 19565, 19625}, {19503, 19631, 19628},
    {19505, 19632, 19629}, {19506, 19633, 19630}, {19501, 19563, 19626}, {19502, 19564, 19627},
};
constexpr int kModeCount = static_cast<int>(std::size(kModes));
// The buttons are given their pictures in the order of their ids.
constexpr int kBitmapOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 10, 11, 12, 13};

// The hot spot: the tip of the split cursors' black arrow, the corner of the others.
CPoint HotSpot(int mode) { return mode <= CUIDlgHPEditor::modeSplitFree ? CPoint(1, 1) : CPoint(0, 0); }

// The caption of a mode's messages.
unsigned int CaptionOf(int mode) {
    // The tests are upper bounds taken in turn, so they depend on the order of the mode constants.
    // A mode inserted among them takes the caption of the range it falls into.
    if (mode <= CUIDlgHPEditor::modeSplitFree) return 19679;
    if (mode <= CUIDlgHPEditor::modeApplyAnnotation) return 19680;
    if (mode <= CUIDlgHPEditor::modeApplyPin) return 19681;
    if (mode <= CUIDlgHPEditor::modeApplyTimeOrder) return 19682;
    return mode == CUIDlgHPEditor::modeApplyOrientation ? 19683 : 19684;
}

// Anchors that keep the miniature growing with the dialog, the name and
// area information at the bottom, the grid tools at the bottom left and
// everything else at the bottom right.
void Anchor(CUIWndMove* control, int id) {
    static const int bottomLeft[] = {kGridRows,       kGridColumns, kSpinRows, kSpinColumns, kLevelSeries,
                                     kLevelViewports, 19541,        19542,     19543};
    // The first match decides. The seven mode buttons from kModeFirst to kModeFirst + 6 go with
    // the grid fields, while the later mode buttons fall through to the last case.
    if (id == kMiniatureFrame) {
        control->InitSizing(0, 0, 100, 100);
    } else if (id == kAreaInfo || id == kName || id == kFrameFirst) {
        control->InitSizing(0, 100, 100, 100);
    } else if ((id >= kModeFirst && id <= kModeFirst + 6) ||
               std::find(std::begin(bottomLeft), std::end(bottomLeft), id) != std::end(bottomLeft)) {
        control->InitSizing(0, 100, 0, 100);
    } else {
        control->InitSizing(100, 100, 100, 100);
    }
}

// A window without a monitor group and a monitor system that throws both end in the default
// factor, so painting can go on.
unsigned long RescaleFactorOf(const CWnd* wnd) {
    try {
        if (const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(wnd))
            return group->GetRescaleFactor();
    } catch (const CCtlMonitorException&) {}
    return RESCALE_CONTROLS_DEFAULT;
}

} // namespace

// The mode buttons share one handler, which gets the id, and so do the layout-mode boxes. The
// numeric fields are handled when they lose the focus, not at each keystroke.
BEGIN_MESSAGE_MAP(CUIDlgHPEditor, CUIDialogEx)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_COMMAND_RANGE(kModeFirst, kModeLast, OnModeButton)
ON_BN_CLICKED(kLevelSeries, OnLevel)
ON_BN_CLICKED(kLevelViewports, OnLevel)
ON_BN_CLICKED(kShowTooltabs, OnLayoutModeCheck)
ON_BN_CLICKED(kShowThumbnails, OnLayoutModeCheck)
ON_BN_CLICKED(kShowSelector, OnLayoutModeCheck)
ON_BN_CLICKED(kShowReports, OnLayoutModeCheck)
ON_BN_CLICKED(kKeyImagesOnly, OnLayoutModeCheck)
ON_BN_CLICKED(kScopeGiven, OnScopeGiven)
ON_BN_CLICKED(kPinGiven, OnPinGiven)
ON_BN_CLICKED(kUndo, OnUndo)
ON_BN_CLICKED(kWizard, OnWizard)
ON_BN_CLICKED(kFineTuning, OnFineTuning)
ON_BN_CLICKED(kCineGiven, OnCineGiven)
ON_BN_CLICKED(kCineNotGiven, OnCineNotGiven)
ON_CBN_SELCHANGE(kWindowKind, OnWindowKind)
ON_CBN_SELCHANGE(kWindowFunction, OnWindowFunction)
ON_CBN_SELCHANGE(kZoomType, OnZoomType)
ON_CBN_SELCHANGE(kCineType, OnCineType)
ON_CBN_SELCHANGE(kRowLetters, OnOrientation)
ON_CBN_SELCHANGE(kColumnLetters, OnOrientation)
ON_CONTROL(EN_KILLFOCUS, kGridRows, OnGridRowsKillFocus)
ON_CONTROL(EN_KILLFOCUS, kGridColumns, OnGridColumnsKillFocus)
ON_CONTROL(EN_KILLFOCUS, kCentre, OnCentreKillFocus)
ON_CONTROL(EN_KILLFOCUS, kWidth, OnWidthKillFocus)
ON_CONTROL(EN_KILLFOCUS, kParameter1, OnParameter1KillFocus)
ON_CONTROL(EN_KILLFOCUS, kParameter2, OnParameter2KillFocus)
ON_CONTROL(EN_KILLFOCUS, kZoomFactor, OnZoomFactorKillFocus)
ON_CONTROL(EN_KILLFOCUS, kCineSpeed, OnCineSpeedKillFocus)
END_MESSAGE_MAP()

CUIDlgHPEditor::CUIDlgHPEditor(CWnd* parent, CString context, const CUIHPMgrInfo* manager, CUIDlgHPMgrList* list,
                               const CCtlMonitorConfig* monitorConfig, const CVHPsDICOMInfo* dicomInfo, bool defaultSet,
                               CString layoutDefinition, CString selectionCriteria, int rowIndex)
    : CUIDialogEx(kTemplate, parent), m_context(std::move(context)), m_monitorConfig(*monitorConfig),
      m_default(defaultSet), m_list(list), m_manager(manager), m_dicomInfo(dicomInfo), m_rowIndex(rowIndex) {
    // Built from the texts even for a new protocol, whose texts are empty, so the other methods
    // can rely on m_protocol and m_layout.
    m_protocol =
        std::make_unique<CVHangingProtocol>(layoutDefinition, selectionCriteria, m_monitorConfig, m_default, true);
    m_layout = m_protocol->GetLayout();
    m_name = m_initialName = m_protocol->GetName(false);
    // The modes as they were on opening. Validate compares the controls with these values to find
    // what the user changed.
    m_initialScope = m_layout->GetModeScopeViewing();
    m_initialKeyImages = m_layout->GetModeKeyImagesOnly();
    m_initialTooltabs = m_layout->GetModeShowTooltabs();
    m_initialThumbnails = m_layout->GetModeShowPictorial();
    m_initialSelector = m_layout->GetModeShowSelector();
    m_initialReports = m_layout->GetModeShowReports();
    // Without DICOM information the tag list simply stays as it was constructed.
    if (m_dicomInfo) m_dicomInfo->GetDICOMInfo(&m_tagInfos);
}

CUIDlgHPEditor::~CUIDlgHPEditor() { m_wizards.Unload(); }

// Reads from m_protocol and not from the controls, so it can be called after the dialog has
// closed, as the protocol list does.
CString CUIDlgHPEditor::GetLayoutDefinition(const CString& indent, bool singleLine) const {
    return m_protocol->GetLayoutDefinition(indent, singleLine);
}

CString CUIDlgHPEditor::GetSelectionCriteria() const { return m_protocol->GetFunctionSCBody(); }

// Ties the control arrays to their windows and exchanges the field values with the members. An
// UpdateData(FALSE) writes every field listed here, so members that lag behind the screen would
// overwrite what was typed.
void CUIDlgHPEditor::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    // In these loops the ids run on from the first one, so the order of each array must be that of
    // the ids in the dialog template.
    for (int i = 0; i < static_cast<int>(m_frames.size()); ++i) DDX_Control(dx, kFrameFirst + i, m_frames[i]);
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) DDX_Control(dx, kLevelSeries + i, m_buttons[i]);
    for (int i = 0; i < static_cast<int>(m_modeButtons.size()); ++i) DDX_Control(dx, kModeFirst + i, m_modeButtons[i]);
    for (int i = 0; i < static_cast<int>(m_combos.size()); ++i) DDX_Control(dx, kScope + i, m_combos[i]);
    for (int i = 0; i < static_cast<int>(m_edits.size()); ++i) DDX_Control(dx, kAreaInfo + i, m_edits[i]);
    for (int i = 0; i < static_cast<int>(m_spins.size()); ++i) DDX_Control(dx, kSpinRows + i, m_spins[i]);
    // The first ten follow kMiniatureFrame; index 10 is the cine speed label, whose id lies apart.
    for (int i = 0; i < static_cast<int>(m_statics.size()); ++i)
        DDX_Control(dx, i < 10 ? kMiniatureFrame + i : kLabelCineSpeed, m_statics[i]);
    // These ids are not consecutive, hence the table; it must have an entry for each element of
    // m_dialogButtons.
    const int dialogButtons[] = {IDOK, IDCANCEL, kHelp, kCineGiven, kCineNotGiven};
    for (int i = 0; i < static_cast<int>(m_dialogButtons.size()); ++i)
        DDX_Control(dx, dialogButtons[i], m_dialogButtons[i]);

    DDX_Text(dx, kName, m_name);
    DDX_Text(dx, kValues, m_criteriaValues);
    DDX_Text(dx, kAreaInfo, m_areaInfo);
    DDX_Text(dx, kParameter1, m_parameter1);
    DDX_Text(dx, kParameter2, m_parameter2);
    DDX_Text(dx, kZoomFactor, m_zoomFactor);
    // The radio group gives 0 for its first button, kLevelSeries. That is why a level of 0 means
    // the series level when a click is handled.
    DDX_Radio(dx, kLevelSeries, m_level);
    DDX_Check(dx, kShowReports, m_showReports);
    DDX_Check(dx, kShowTooltabs, m_showTooltabs);
    DDX_Check(dx, kShowSelector, m_showSelector);
    DDX_Check(dx, kShowThumbnails, m_showThumbnails);
    DDX_Check(dx, kKeyImagesOnly, m_keyImagesOnly);
    DDX_Text(dx, kCentre, m_centre);
    DDX_Text(dx, kGridColumns, m_gridColumns);
    DDX_Text(dx, kGridRows, m_gridRows);
    DDX_Text(dx, kWidth, m_width);
    DDX_Text(dx, kCineSpeed, m_cineSpeed);
    DDX_Check(dx, kScopeGiven, m_scopeGiven);
    DDX_Check(dx, kPinGiven, m_pinGiven);
}

BOOL CUIDlgHPEditor::OnInitDialog() {
    // Comes first because it runs the data exchange that attaches the control arrays; the combos
    // and buttons below could not be used before it.
    CUIDialogEx::OnInitDialog();
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* control = dynamic_cast<CUIWndMove*>(child)) Anchor(control, child->GetDlgCtrlID());
    // A picture that cannot be had leaves the rest of the buttons without theirs too.
    for (int mode : kBitmapOrder)
        if (!m_modeButtons[kModes[mode].button - kModeFirst].LoadBitmapW(kModes[mode].bitmap)) break;

    FillTagList();
    FillPropertyCombos();
    FillPlugIns();
    const unsigned int scopes[] = {19667, 19668, 19669, 19670};
    // The item data is the scope value, one more than the index. Validate reads the item data, and
    // ShowLayoutModes selects scope - 1, so both depend on this numbering.
    for (int i = 0; i < 4; ++i) m_combos[0].AddString(CUIMsgStr(scopes[i], 0), static_cast<DWORD>(i + 1));
    m_combos[0].SetCurSel(0);
    FillCriteriaCombos();
    SetSpinRanges();

    ShowLayoutModes();
    ApplyLevelRule();
    ApplyZoomRule();

    UpdateFrameRect();
    // A starting value until the first paint fits the rectangle to the monitor group.
    m_drawRect = m_frameRect;
    m_editMode = modeNone;
    // Kept so that EndEditMode can put this cursor back after a mode's own one.
    m_savedCursor = ::GetCursor();
    Item(kUndo)->EnableWindow(FALSE);
    GotoDlgCtrl(Item(kName));
    CString title;
    GetWindowText(title);
    // The context goes behind the title of the template: "Editor" with context "CT" becomes
    // "Editor (CT)".
    SetWindowText(title + L" (" + m_context + L")");
    ApplyWindowKindRule();
    Item(kCineGiven)->SendMessage(BM_SETCHECK, BST_CHECKED);
    // FALSE tells Windows that the focus has been set here, on the name; TRUE would move it to the
    // first control.
    return FALSE;
}

LRESULT CUIDlgHPEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CUIDialogEx::WindowProc(message, wParam, lParam);
    // The base class has finished the whole initialisation by now, so the frame is measured once
    // more at its final place. The handle is tested because the window may be gone after the
    // message.
    if (message == WM_INITDIALOG && m_hWnd) UpdateFrameRect();
    return result;
}

void CUIDlgHPEditor::AutoPlaceDescendants() {
    // The base class moves the controls first; measured before that, the miniature would keep its
    // old rectangle.
    CUIDialogEx::AutoPlaceDescendants();
    UpdateFrameRect();
}

void CUIDlgHPEditor::UpdateFrameRect() {
    CWnd* frame = GetDlgItem(kMiniatureFrame);
    // The frame may not exist yet when a placement comes early; the old rectangle then stays.
    if (!frame) return;
    CRect rect;
    frame->GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_frameRect = rect;
    // Repaints at once rather than with the next paint message, so OnPaint has derived m_drawRect
    // from the new frame when this returns.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CUIDlgHPEditor::ShowLayoutModes() {
    const int scope = m_layout->GetModeScopeViewing();
    m_scopeGiven = scope != SCOPE_NOT_GIVEN ? BST_CHECKED : BST_UNCHECKED;
    m_keyImagesOnly = m_layout->GetModeKeyImagesOnly();
    m_showTooltabs = m_layout->GetModeShowTooltabs();
    m_showThumbnails = m_layout->GetModeShowPictorial();
    m_showSelector = m_layout->GetModeShowSelector();
    m_showReports = m_layout->GetModeShowReports();
    // Writes the boxes first; the scope combo is not part of the value exchange and is set
    // separately below.
    UpdateData(FALSE);
    if (m_scopeGiven) m_combos[0].SetCurSel(scope - 1);
    m_combos[0].EnableWindow(m_scopeGiven == BST_CHECKED);
}

void CUIDlgHPEditor::OnScopeGiven() {
    // Reads this one box instead of exchanging all the data, so unfinished input in other fields
    // is not touched. The combo keeps its selection while disabled, and Validate ignores it as
    // long as the box is off.
    m_scopeGiven = static_cast<int>(IsDlgButtonChecked(kScopeGiven));
    m_combos[0].EnableWindow(m_scopeGiven == BST_CHECKED);
}

void CUIDlgHPEditor::OnPaint() {
    bool drawn = true;
    {
        // The inner block ends the paint before a message box can open. With the device context
        // still alive, the box would run its message loop in the middle of painting.
        CPaintDC dc(this);
        // Starts from the frame at every paint because ScaleRect changes the rectangle in place;
        // scaling the previous result would change it again and again.
        m_drawRect = m_frameRect;
        const CCtlMonitorGroup* group = m_manager ? m_manager->m_group : nullptr;
        if (group) NLayoutRules::ScaleRect(&m_drawRect, *group, m_monitorConfig);
        drawn = m_layout->Draw(&dc, m_drawRect, INDICATORS_SQUARES, RescaleFactorOf(this), false);
    }
    // Told once: the box's own closing would paint again.
    if (!drawn && !m_toldUndrawable) {
        // Set before the box opens, since a paint can arrive while it is up. A later successful
        // draw clears it, so a new failure is told again.
        m_toldUndrawable = true;
        NUIWndUtils::MessageBoxW(19677, 19678, kIconExclamation, this);
    }
    if (drawn) m_toldUndrawable = false;
}

CVTreeDef* CUIDlgHPEditor::FindArea(CPoint point, bool seriesLevel) {
    // Searches with the rectangle the layout was last drawn in, so the point hits what the user
    // sees. The result can be null, and it points into the layout's tree, so it must not be kept
    // across a change of that tree.
    return m_layout->GetLayoutDef().FindTreeDef(m_drawRect, point, seriesLevel);
}

// The text of the areas under the point: only that field follows the mouse,
// the others keep what the user is typing.
void CUIDlgHPEditor::ShowAreaInfo(CPoint point) {
    // Outside the miniature the last text stays on display.
    if (!m_drawRect.PtInRect(point)) return;
    CString text;
    // The series text comes first and the viewport text is appended to it; an area that is not
    // found adds nothing.
    if (CVTreeDef* series = FindArea(point, true)) text = series->GetAreaInfo();
    if (CVTreeDef* viewport = FindArea(point, false)) text += viewport->GetAreaInfo();
    m_areaInfo = text;
    Item(kAreaInfo)->SetWindowText(m_areaInfo);
}

void CUIDlgHPEditor::OnMouseMove(UINT flags, CPoint point) {
    ShowAreaInfo(point);
    // Set on each move because Windows may put the window's own cursor back between moves. A mode
    // outside the table, or a cursor that cannot be loaded, leaves the current one.
    if (m_drawRect.PtInRect(point) && m_editMode >= 0 && m_editMode < kModeCount)
        if (HCURSOR cursor = LoadBundleCursor(kModes[m_editMode].cursor, HotSpot(m_editMode))) ::SetCursor(cursor);
    CUIDialogEx::OnMouseMove(flags, point);
}

void CUIDlgHPEditor::OnModeButton(UINT id) {
    // Searched by button, since the ids are not in the order of the modes: 19501 gives mode 14,
    // not 10.
    for (int mode = 0; mode < kModeCount; ++mode)
        if (kModes[mode].button == static_cast<int>(id)) m_editMode = mode;
}

void CUIDlgHPEditor::EndEditMode() {
    m_editMode = modeNone;
    ::SetCursor(m_savedCursor);
}

void CUIDlgHPEditor::OnRButtonUp(UINT flags, CPoint point) {
    // A right click anywhere in the dialog's own area leaves the mode, whether or not it hits the
    // miniature.
    EndEditMode();
    CUIDialogEx::OnRButtonUp(flags, point);
}

void CUIDlgHPEditor::OnLButtonDown(UINT flags, CPoint point) {
    if (m_editMode != modeNone) {
        // A click beside the miniature ends the mode. If TakeData refuses the fields instead,
        // nothing is applied and the mode stays for the next click.
        if (!m_drawRect.PtInRect(point)) {
            EndEditMode();
        } else if (TakeData()) {
            const int mode = m_editMode;
            Item(kUndo)->EnableWindow(TRUE);
            // Cloned before the mode is applied, because the handlers change m_layout in place. It
            // goes on the undo stack only if the mode reports success.
            ref_ptr<CVLayout> snapshot = m_layout->Clone();
            static const DWORD grids[][2] = {{2, 2}, {2, 1}, {3, 1}, {1, 2}, {1, 3}}; // rows, columns
            // The fixed splits put their numbers in the grid fields, which Split reads:
            // modeSplitColumns3 is the fifth entry, 1 row and 3 columns. modeSplitFree is outside
            // the range and uses what the user typed.
            if (mode >= modeSplitGrid2x2 && mode <= modeSplitColumns3) {
                m_gridRows = grids[mode - modeSplitGrid2x2][0];
                m_gridColumns = grids[mode - modeSplitGrid2x2][1];
                // TakeData has already moved the typed values to the members, so writing all the
                // fields back loses none of them.
                UpdateData(FALSE);
            }
            const bool seriesLevel = m_level == 0;
            CString detail;
            CString failure;
            if (ApplyEditMode(mode, SClick{point, seriesLevel, &detail}, &failure)) {
                InvalidateRect(&m_frameRect, TRUE);
                ShowAreaInfo(point);
                m_undo.push_back(std::move(snapshot));
            } else {
                // The message is put together from the mode's own text, a text for the level and,
                // if the handler left one, the detail.
                failure += CUIMsgStr(seriesLevel ? 19685 : 19686, 0).ToString();
                if (!detail.IsEmpty()) failure += CUIMsgStr(19695, 0).ToString() + detail;
                NUIWndUtils::MessageBoxI18N(failure, CaptionOf(mode), kIconExclamation, this);
            }
        }
    }
    CUIDialogEx::OnLButtonDown(flags, point);
}

// Hands the click to the method of the mode. True makes the caller repaint and keep the undo
// snapshot; false comes with a text in *failure.
bool CUIDlgHPEditor::ApplyEditMode(int mode, const SClick& click, CString* failure) {
    unsigned int message = 0;
    bool done = false;
    switch (mode) {
    case modeResetLayout:
        // Works on the whole layout, so the area under the point does not matter here.
        m_layout->Reset();
        m_modified = true;
        return true;
    case modeSplitGrid2x2:
    case modeSplitRows2:
    case modeSplitRows3:
    case modeSplitColumns2:
    case modeSplitColumns3:
    case modeSplitFree:
        if (Split(click)) return true;
        *failure = CUIMsgStr(19687, 2) << static_cast<unsigned long>(m_gridRows)
                                       << static_cast<unsigned long>(m_gridColumns);
        return false;
    case modeApplyCine:
    case modeApplyPin:
        // Only viewports play cine and pin cutlines; at series level the click passes unremarked.
        if (!click.seriesLevel) (mode == modeApplyCine ? ApplyCine(click) : ApplyPin(click));
        return true;
    // The comma operator sets the message along with the result; it is used only if the method
    // failed.
    case modeApplyWindow: done = ApplyWindow(click), message = 19688; break;
    case modeApplyZoom: done = ApplyZoom(click), message = 19689; break;
    case modeApplyAnnotation: done = ApplyAnnotation(click), message = 19690; break;
    case modeApplyOrientation: done = ApplyOrientation(click), message = 19691; break;
    case modeApplyPlugIn: done = ApplyPlugIn(click), message = 19692; break;
    case modeAddCriterion: done = AddCriterion(click), message = 19693; break;
    case modeApplyTimeOrder: done = ApplyTimeOrder(click), message = 19694; break;
    default: return true;
    }
    if (!done) *failure = CUIMsgStr(message, 0).ToString();
    return done;
}

// The area is split as a fresh copy of itself, so that a grid the engine
// refuses leaves it, its properties and criteria as they were.
bool CUIDlgHPEditor::Split(const SClick& click) {
    m_modified = true;
    // Null when the point hits no area at this level; the split then fails with the grid message.
    CVTreeDef* area = FindArea(click.point, click.seriesLevel);
    if (!area) return false;
    std::unique_ptr<CVTreeDef> fresh = area->Clone();
    fresh->Reset();
    // The size is width by height, so the columns come first: 3 rows and 1 column become CSize(1,
    // 3).
    std::unique_ptr<CVTreeDef> grid =
        fresh->Split(CSize(static_cast<int>(m_gridColumns), static_cast<int>(m_gridRows)));
    if (!grid) return false;
    // Splitting at series level makes several series areas, and each is reset so that it starts
    // without settings of its own.
    if (click.seriesLevel) {
        RG<CVSeriesAreaDef*> areas;
        grid->GetSeriesAreaDef(&areas);
        for (CVSeriesAreaDef* series : areas) series->Reset();
    }
    // The layout's tree takes over the new grid, hence the release. The pointer in area must not
    // be used after this call.
    m_layout->GetLayoutDef().ReplaceTreeDef(area, grid.release());
    return true;
}

// The layout as it was before the latest click that changed it. The
// protocol made around it keeps the selection criteria the user's protocol
// has now (fine-tuned ones too), its function renamed with the layout.
void CUIDlgHPEditor::OnUndo() {
    if (!m_undo.empty()) {
        m_layout = std::move(m_undo.back());
        // The entry was moved from, so it has to leave the stack before the emptiness test below
        // decides on the button.
        m_undo.pop_back();
        auto restored = std::make_unique<CVHangingProtocol>(m_layout, m_default, true);
        // The order matters: the new protocol first takes the present name, then the criteria, and
        // then goes back to the snapshot's name. With snapshot "A" and present name "B" it goes
        // from A to B, receives the criteria and returns to A, which renames the function as well.
        const CString name = restored->GetName();
        restored->ModifyName(m_protocol->GetName());
        restored->ModifySelectionCriteria(m_protocol->GetFunctionSCBody());
        restored->ModifyName(name);
        // Replaced last, because the name and criteria above are still read from the old protocol.
        m_protocol = std::move(restored);
        if (m_undo.empty()) Item(kUndo)->EnableWindow(FALSE);
        m_modified = true;
    }
    InvalidateRect(&m_frameRect, TRUE);
}

void CUIDlgHPEditor::OnOK() {
    // A failed check keeps the dialog open, with its message already shown.
    if (Validate()) CUIDialogEx::OnOK();
}

void CUIDlgHPEditor::OnCancel() {
    // Asks only if something was changed; the answer No returns to the editor.
    if (m_modified && NUIWndUtils::MessageBoxW(19702, 19703, kYesNo | kIconQuestion, this) == IDNO) return;
    CUIDialogEx::OnCancel();
}

bool CUIDlgHPEditor::Validate() {
    // Comes first because the comparisons below use the members that it fills.
    if (!TakeData()) return false;
    // A ticked box with nothing selected in the combo counts as not given, just like an empty box.
    int scope = SCOPE_NOT_GIVEN;
    if (m_scopeGiven == BST_CHECKED && m_combos[0].GetCurSel() >= 0)
        scope = static_cast<int>(m_combos[0].GetItemData(m_combos[0].GetCurSel()));
    // A mode the user left as it was stays as the layout has it now (a reset may have changed it).
    if (scope != m_initialScope) {
        m_layout->SetModeScopeViewing(static_cast<EScope>(scope));
        m_modified = true;
    }
    // Pairs each box with its value on opening and its setter. A new layout mode needs a line here
    // as well as its initial value in the constructor.
    const struct {
        int shown;
        int initial;
        void (CVLayout::*set)(ETriState);
    } modes[] = {
        {m_keyImagesOnly, m_initialKeyImages, &CVLayout::SetModeKeyImagesOnly},
        {m_showTooltabs, m_initialTooltabs, &CVLayout::SetModeShowTooltabs},
        {m_showThumbnails, m_initialThumbnails, &CVLayout::SetModeShowPictorial},
        {m_showSelector, m_initialSelector, &CVLayout::SetModeShowSelector},
        {m_showReports, m_initialReports, &CVLayout::SetModeShowReports},
    };
    // The modes are written before the name and layout are checked, so they stay in the layout
    // even if one of those checks keeps the dialog open.
    for (const auto& mode : modes)
        if (mode.shown != mode.initial) {
            (m_layout.get()->*mode.set)(static_cast<ETriState>(mode.shown));
            m_modified = true;
        }
    CString reason;
    // Has to precede the layout check: a rename fetches m_layout anew, and the check must see the
    // layout the protocol then has.
    if (!CheckName(&reason)) {
        NUIWndUtils::MessageBoxI18N(reason, 19700, kIconExclamation, this);
        GotoDlgCtrl(Item(kName));
        return false;
    }
    reason.Empty();
    if (!m_layout->Check(&reason)) {
        NUIWndUtils::MessageBoxI18N(reason, 19701, kIconExclamation, this);
        return false;
    }
    return true;
}

// A name the protocol already has is not checked again; comparing with the
// protocol's present name (not the one it opened with) also catches a name
// typed back after an earlier check had renamed the protocol.
bool CUIDlgHPEditor::CheckName(CString* reason) {
    // If the protocol opened as "A" and an earlier OK renamed it to "B" before the layout check
    // failed, typing "A" again differs from the present "B" and is checked and applied.
    const CString current = m_protocol->GetName(false);
    if (!current.IsEmpty() && m_name == current) return true;
    if (m_name.IsEmpty()) {
        *reason = CUIMsgStr(19714, 0);
        return false;
    }
    if (m_name.GetLength() > kMaxNameLength) {
        *reason = CUIMsgStr(19715, 2) << m_name.GetLength() << kMaxNameLength;
        return false;
    }
    RG<CVHangingProtocol*> protocols;
    // Without a list the name is checked against an empty set of protocols.
    if (m_list) m_list->GetHangingProtocols(&protocols);
    // The row index tells the check which entry is the protocol being edited; a new one passes -1.
    if (!CVHangingProtocol::CheckName(protocols, m_name, m_rowIndex, reason)) return false;
    m_protocol->ModifyName(m_name);
    // Fetched again after the rename so that m_layout is the layout the protocol now holds; later
    // edits through an older one could miss the protocol.
    m_layout = m_protocol->GetLayout();
    m_modified = true;
    return true;
}

// Gives the item data of the selected entry, not its index, or -1 when nothing is selected. Item
// data is therefore what the lists must be filled with for callers to tell entries apart.
int CUIDlgHPEditor::Selected(int comboId) {
    CComboBox& combo = Combo(comboId);
    const int index = combo.GetCurSel();
    return index < 0 ? -1 : static_cast<int>(combo.GetItemData(index));
}

// Relies on the combo ids running on from kScope, as in DoDataExchange; an id outside the array
// makes at() throw.
CComboBox& CUIDlgHPEditor::Combo(int id) { return m_combos.at(static_cast<std::size_t>(id - kScope)); }

// Ids without a control in the dialog are skipped, so one list can serve even if some of its items
// are absent.
void CUIDlgHPEditor::Enable(std::initializer_list<int> ids, bool enable) {
    for (int id : ids)
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable);
}
