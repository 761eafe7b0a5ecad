/*
 * Runs the modal manager of hanging protocols, in which one list control serves two sets, the
 * default and the automated one. m_defaultSet and m_automatedSet keep the protocols and pending
 * changes, and ExchangeSet passes them to and from m_list when the shown set changes and at OK.
 * The button handlers leave the work to m_list and go through Run, which notes in m_changedSets
 * which set was altered. Callers reach the dialog through a registered factory and fetch options
 * and changes after the modal run.
 */
#include "layoutrules/editor/manager/dlghpmgr.h"

#include "layoutrules/editor/manager/hpmgrids.h"
#include "layoutrules/editor/manager/hpmgrlist.h"
#include "layoutrules/hangingprotocol.h"
#include "layoutrules/hpmgr.h"
#include "layoutrules/layout.h"
#include "platform/ui/dc.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"
#include "widgetry/msgstr.h"

#include <utility>

namespace {

// The manager's side of the dialog: IUIDlgHPMgr over a modal run.
class CUIDlgHPMgrRun : public IUIDlgHPMgr {
public:
    explicit CUIDlgHPMgrRun(const CUIDlgHPMgrArgs& args) : m_dialog(args) {}
    int DoModal() override { return static_cast<int>(m_dialog.DoModal()); }
    void GetOptions(bool* startWithAutomated, bool* useFunctionality, bool* bestOneOnly) const override {
        m_dialog.GetOptions(startWithAutomated, useFunctionality, bestOneOnly);
    }
    unsigned GetEditedSets() const override { return m_dialog.GetChangedSets(); }
    void GetHPLists(bool defaultSet, RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed,
                    RG<CVHangingProtocol*>* removed) override {
        m_dialog.GetHPLists(defaultSet, added, changed, removed);
    }

private:
    // Held by value, so options and lists can still be fetched after DoModal has returned, for as
    // long as this object lives.
    CUIDlgHPMgr m_dialog;
};

// The manager offers the dialog while this library is loaded.
[[maybe_unused]] const bool g_registered = [] {
    NHPUtils::SetManagerDialogFactory(CUIDlgHPMgr::Factory());
    return true;
}();

// A window without a monitor group and a failing monitor system both end at the default factor, so
// the preview can still be painted.
unsigned long PreviewRescaleFactor(const CWnd* wnd) {
    try {
        if (const CCtlMonitorGroup* group = CCtlMonitorSystem::Instance()->GetMonitorGroupForWindow(wnd))
            return group->GetRescaleFactor();
    } catch (const CCtlMonitorException&) {}
    return RESCALE_CONTROLS_DEFAULT;
}

// The order counts: a position here is the index into m_operations, and UpdateEnableText relies on
// kEnable being number 3.
constexpr int kOperationIds[] = {NHPMgrIds::kNew,    NHPMgrIds::kEdit,   NHPMgrIds::kCopy,  NHPMgrIds::kEnable,
                                 NHPMgrIds::kDelete, NHPMgrIds::kImport, NHPMgrIds::kExport};
// The same holds for m_options: UpdateControlStates relies on kUseFunctionality being number 2 and
// kBestOneOnly number 3.
constexpr int kOptionIds[] = {NHPMgrIds::kDefaultSet, NHPMgrIds::kAutomatedSet, NHPMgrIds::kUseFunctionality,
                              NHPMgrIds::kBestOneOnly};

} // namespace

FUIDlgHPMgrFactory CUIDlgHPMgr::Factory() {
    return [](const CUIDlgHPMgrArgs& args) -> std::unique_ptr<IUIDlgHPMgr> {
        return std::make_unique<CUIDlgHPMgrRun>(args);
    };
}

BEGIN_MESSAGE_MAP(CUIDlgHPMgr, CUIDialogEx)
ON_WM_PAINT()
ON_BN_CLICKED(NHPMgrIds::kNew, OnNew)
ON_BN_CLICKED(NHPMgrIds::kEdit, OnEdit)
ON_BN_CLICKED(NHPMgrIds::kCopy, OnCopy)
ON_BN_CLICKED(NHPMgrIds::kEnable, OnEnable)
ON_BN_CLICKED(NHPMgrIds::kDelete, OnDelete)
ON_BN_CLICKED(NHPMgrIds::kUp, OnUp)
ON_BN_CLICKED(NHPMgrIds::kDown, OnDown)
ON_BN_CLICKED(NHPMgrIds::kImport, OnImport)
ON_BN_CLICKED(NHPMgrIds::kExport, OnExport)
ON_BN_CLICKED(NHPMgrIds::kDefaultSet, OnDefaultSet)
ON_BN_CLICKED(NHPMgrIds::kAutomatedSet, OnAutomatedSet)
ON_BN_CLICKED(NHPMgrIds::kUseFunctionality, OnUseFunctionality)
END_MESSAGE_MAP()

CUIDlgHPMgr::CUIDlgHPMgr(const CUIDlgHPMgrArgs& args)
    : CUIDialogEx(kTemplate, args.parent), m_context(args.caption), m_manager(args.info),
      m_shownSet(args.startWithAutomated ? 1 : 0), m_useFunctionality(args.useFunctionality ? 1 : 0),
      m_bestOneOnly(args.bestOneOnly ? 1 : 0) {
    // The list is built before any window exists, so it only gets the address of the control; its
    // columns wait for OnInitDialog, when the control is attached.
    m_list = std::make_unique<CUIDlgHPMgrList>(&m_listControl, this, m_context, m_manager, args.dicomInfo);
    // Either set may be null and then starts out empty.
    if (args.defaultSet)
        for (int i = 0; i < args.defaultSet->GetSize(); ++i) m_defaultSet.all.Add((*args.defaultSet)[i]);
    if (args.automatedSet)
        for (int i = 0; i < args.automatedSet->GetSize(); ++i) m_automatedSet.all.Add((*args.automatedSet)[i]);
}

// The list goes first: it writes its wizard choice and may own the protocols the sets point to.
CUIDlgHPMgr::~CUIDlgHPMgr() { m_list.reset(); }

// Works from the members that the last data exchange filled, so it needs no open window.
void CUIDlgHPMgr::GetOptions(bool* startWithAutomated, bool* useFunctionality, bool* bestOneOnly) const {
    *startWithAutomated = m_shownSet == 1;
    *useFunctionality = m_useFunctionality != 0;
    *bestOneOnly = m_bestOneOnly != 0;
}

// Hands the changes over by swapping: the outputs are emptied first, so the set is left with empty
// lists and a second call for it gives nothing. The shown set's changes are stored back only by
// OnOK, so call this after the dialog was confirmed.
void CUIDlgHPMgr::GetHPLists(bool defaultSet, RGQ<CVHangingProtocol>* added, RGQ<CVHangingProtocol>* changed,
                             RG<CVHangingProtocol*>* removed) {
    SSet& set = Set(defaultSet);
    added->RemoveAll();
    std::swap(*added, set.added);
    changed->RemoveAll();
    std::swap(*changed, set.changed);
    removed->RemoveAll();
    std::swap(*removed, set.removed);
}

void CUIDlgHPMgr::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, NHPMgrIds::kSetLabel, m_setLabel);
    DDX_Control(dx, NHPMgrIds::kUp, m_upButton);
    DDX_Control(dx, NHPMgrIds::kDown, m_downButton);
    DDX_Control(dx, NHPMgrIds::kList, m_listControl);
    DDX_Control(dx, NHPMgrIds::kPreview, m_previewFrame);
    for (int i = 0; i < static_cast<int>(m_operations.size()); ++i) DDX_Control(dx, kOperationIds[i], m_operations[i]);
    DDX_Control(dx, NHPMgrIds::kHint, m_hint);
    DDX_Control(dx, NHPMgrIds::kSeparator, m_separator);
    DDX_Control(dx, NHPMgrIds::kOptionsFrame, m_optionsFrame);
    for (int i = 0; i < static_cast<int>(m_options.size()); ++i) DDX_Control(dx, kOptionIds[i], m_options[i]);
    const int buttons[] = {IDOK, IDCANCEL, NHPMgrIds::kHelp};
    for (int i = 0; i < 3; ++i) DDX_Control(dx, buttons[i], m_buttons[i]);
    // Gives 0 for the default set and 1 for the automated one, provided the two buttons stand in
    // that order in their group.
    DDX_Radio(dx, NHPMgrIds::kDefaultSet, m_shownSet);
    DDX_Check(dx, NHPMgrIds::kUseFunctionality, m_useFunctionality);
    DDX_Check(dx, NHPMgrIds::kBestOneOnly, m_bestOneOnly);
}

BOOL CUIDlgHPMgr::OnInitDialog() {
    CUIDialogEx::OnInitDialog();
    m_upButton.InitSizing(0, 50, 0, 50);
    m_setLabel.InitSizing(0, 50, 0, 50);
    m_downButton.InitSizing(0, 50, 0, 50);
    m_listControl.InitSizing(0, 0, 50, 100);
    m_previewFrame.InitSizing(50, 0, 100, 100);
    m_hint.InitSizing(50, 100, 100, 100);
    for (auto& button : m_operations) button.InitSizing(0, 100, 0, 100);
    m_separator.InitSizing(0, 100, 100, 100);
    m_optionsFrame.InitSizing(0, 100, 0, 100);
    for (auto& option : m_options) option.InitSizing(0, 100, 0, 100);
    for (auto& button : m_buttons) button.InitSizing(100, 100, 100, 100);

    if (!m_upButton.LoadBitmapW(19609) || !m_downButton.LoadBitmapW(19610)) return FALSE;
    m_list->InitColumns();
    UpdateEnableText();
    UpdatePreviewRect();
    CString caption;
    GetWindowText(caption);
    // Keeps the caption of the template and adds the context: "Protocols" with the context "CT"
    // becomes "Protocols (CT)".
    SetWindowText(caption + L" (" + m_context + L")");
    // Comes last because it fills the columns made above. With true there is no earlier set to
    // store back, so the list is only loaded.
    SwitchSet(true);
    return TRUE;
}

// Measures the preview once more when the base class is through with WM_INITDIALOG, as the frame
// may have moved since OnInitDialog measured it. The handle is tested in case the window is
// already gone.
LRESULT CUIDlgHPMgr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CUIDialogEx::WindowProc(message, wParam, lParam);
    if (message == WM_INITDIALOG && m_hWnd) UpdatePreviewRect();
    return result;
}

// Moving the controls moves the preview frame too, and OnPaint draws at the stored rectangle,
// which must follow.
void CUIDlgHPMgr::AutoPlaceDescendants() {
    CUIDialogEx::AutoPlaceDescendants();
    UpdatePreviewRect();
}

// The preview is painted by the dialog itself at the place of the frame control, so the frame's
// screen rectangle is converted to client coordinates. The handle test covers calls that come
// before the frame is attached.
void CUIDlgHPMgr::UpdatePreviewRect() {
    if (!m_previewFrame.m_hWnd) return;
    CRect rect;
    m_previewFrame.GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_previewRect = rect;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CUIDlgHPMgr::SwitchSet(bool initial) {
    if (!initial) {
        // The old value has to be saved before UpdateData overwrites m_shownSet. A click from
        // default to automated has shown = 0 and m_shownSet = 1: the list's state goes back to the
        // default set, then the automated one is loaded. A click on the button already chosen ends
        // here.
        const int shown = m_shownSet;
        UpdateData(TRUE);
        if (shown == m_shownSet) return;
        SSet& left = Set(shown == 0);
        // Must happen before the other set is handed over, or the pending changes of the set being
        // left would not get back to it.
        m_list->ExchangeSet(&left.added, &left.changed, &left.removed, &left.all, false);
    }
    SSet& set = Set(IsDefaultShown());
    m_list->ExchangeSet(&set.added, &set.changed, &set.removed, &set.all, true);
    m_list->Refill(&m_listPosition);
    m_setLabel.SetWindowText(CString(CUIMsgStr(IsDefaultShown() ? 19719 : 19720, 0)));
    UpdateControlStates(IsDefaultShown());
}

// The default set can be edited at any time, the automated one only while its functionality is
// switched on. The check box for that stays enabled with the automated set, so the user can switch
// it on again. UpdateData comes first because the decision needs the box's current state.
void CUIDlgHPMgr::UpdateControlStates(bool defaultSet) {
    UpdateData(TRUE);
    m_options[2].EnableWindow(!defaultSet);
    const bool active = defaultSet || m_useFunctionality != 0;
    CWnd* followers[] = {&m_downButton, &m_upButton,  &m_listControl, &m_previewFrame,
                         &m_setLabel,   &m_separator, &m_hint};
    for (CWnd* wnd : followers) wnd->EnableWindow(active);
    for (auto& button : m_operations) button.EnableWindow(active);
    m_options[3].EnableWindow(!defaultSet && active);
    // The preview follows the list's state.
    InvalidateRect(&m_previewRect, TRUE);
}

// The first selected protocol decides the text, also when enabled and disabled ones are selected
// together.
void CUIDlgHPMgr::UpdateEnableText() {
    m_operations[3].SetWindowText(CString(CUIMsgStr(m_list->IsFirstSelectedEnabled() ? 19721 : 19722, 0)));
}

// The hint starts with a fixed text, which gets an addition when several protocols or none are
// selected; a single selection shows the fixed text alone.
void CUIDlgHPMgr::OnSelectionChanged() {
    InvalidateRect(&m_previewRect, TRUE);
    const int selected = m_list->GetSelectedCount();
    CString hint = CUIMsgStr(19716, 0);
    if (selected > 1) hint += CString(CUIMsgStr(19717, 0));
    if (selected == 0) hint += CString(CUIMsgStr(19718, 0));
    m_hint.SetWindowText(hint);
    UpdateEnableText();
    m_list->EnsureVisible(-1);
}

// Handles two notifications of the list here and reports them as done, so the base class does not
// see them. A double click acts like the Edit button. Windows sends LVN_ITEMCHANGED per item, so
// moving the selection from one row to another can refresh the hint and preview more than once.
BOOL CUIDlgHPMgr::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_NOTIFY && lParam && static_cast<int>(wParam) == NHPMgrIds::kList) {
        const auto* note = reinterpret_cast<const NMHDR*>(lParam);
        if (note->code == NM_DBLCLK) {
            OnEdit();
            if (result) *result = 0;
            return TRUE;
        }
        if (note->code == LVN_ITEMCHANGED) {
            OnSelectionChanged();
            if (result) *result = 0;
            return TRUE;
        }
    }
    return CUIDialogEx::OnWndMsg(message, wParam, lParam, result);
}

void CUIDlgHPMgr::OnPaint() {
    // Needed even when nothing is drawn: CPaintDC validates the update region, and without that
    // Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CVHangingProtocol* protocol = nullptr;
    if (!m_list || !m_list->GetPreviewProtocol(&protocol)) return;
    ref_ptr<CVLayout> layout = protocol->GetLayout();
    // Scaling works on a copy; applied to m_previewRect itself, it would add up from one paint to
    // the next.
    CRect rect = m_previewRect;
    if (m_manager && m_manager->m_group) NLayoutRules::ScaleRect(&rect, *m_manager->m_group, m_manager->m_config);
    layout->Draw(&dc, rect, INDICATORS_SQUARES, PreviewRescaleFactor(this), false);
}

// Fetches the radio state first, so that the bit goes to the set on display. Bits are added and
// not taken back here, so an edit that is undone by hand still counts as a change when OnCancel
// looks.
void CUIDlgHPMgr::MarkChanged() {
    UpdateData(TRUE);
    m_changedSets |= IsDefaultShown() ? IUIDlgHPMgr::editedDefault : IUIDlgHPMgr::editedAutomated;
}

// The operation reports through its bool whether it altered anything; one that leaves it false
// does not mark the set.
template <class Operation>
void CUIDlgHPMgr::Run(Operation operation) {
    bool changed = false;
    operation(&changed);
    if (changed) MarkChanged();
}

void CUIDlgHPMgr::OnNew() {
    UpdateData(TRUE);
    Run([this](bool* changed) { m_list->NewProtocol(IsDefaultShown(), changed); });
}

void CUIDlgHPMgr::OnEdit() {
    UpdateData(TRUE);
    Run([this](bool* changed) { m_list->EditProtocol(IsDefaultShown(), changed); });
}

void CUIDlgHPMgr::OnCopy() {
    Run([this](bool* changed) { m_list->CopyProtocols(changed); });
}

void CUIDlgHPMgr::OnEnable() {
    Run([this](bool* changed) { m_list->ToggleEnabled(changed); });
    // Toggling need not change the selection, so the button text is updated here and not left to
    // OnSelectionChanged.
    UpdateEnableText();
}

void CUIDlgHPMgr::OnDelete() {
    Run([this](bool* changed) { m_list->DeleteProtocols(changed); });
}

void CUIDlgHPMgr::OnUp() {
    Run([this](bool* changed) { m_list->MoveUp(changed); });
}

void CUIDlgHPMgr::OnDown() {
    Run([this](bool* changed) { m_list->MoveDown(changed); });
}

void CUIDlgHPMgr::OnImport() {
    UpdateData(TRUE);
    Run([this](bool* changed) { m_list->ImportProtocols(IsDefaultShown(), changed); });
}

void CUIDlgHPMgr::OnExport() {
    Run([this](bool* changed) { m_list->ExportProtocols(changed); });
}

void CUIDlgHPMgr::OnOK() {
    UpdateData(TRUE);
    // Only the shown set has to be stored: the other one was stored when the user switched away
    // from it, or was not loaded into the list at all.
    SSet& set = Set(IsDefaultShown());
    m_list->ExchangeSet(&set.added, &set.changed, &set.removed, &set.all, false);
    CUIDialogEx::OnOK();
}

// Asks for confirmation only when a set was altered; the answer No keeps the dialog open with its
// changes.
void CUIDlgHPMgr::OnCancel() {
    if (m_changedSets != 0 &&
        NUIWndUtils::MessageBoxW(19702u, 19703u, NHPMgrIds::kMbYesNo | NHPMgrIds::kMbIconQuestion, this) == IDNO)
        return;
    CUIDialogEx::OnCancel();
}
