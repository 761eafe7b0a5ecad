// The view configuration dialog: every page of a view's settings on one
// form, edited on a working copy that OK writes into the view.
#include "queuegrid/dialogs/dlgviewconfig.h"

#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlviewmgr.h"
#include "queuegrid/dialogs/dlgquery.h"
#include "queuegrid/dialogs/dlgsortextended.h"
#include "queuegrid/dialogs/dlgsortqueryfields.h"
#include "queuegrid/dialogs/dlgviewfilter.h"
#include "queuegrid/dialogs/dlgviewfont.h"
#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wlfont.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "orderlink/listctrl/rislistctrlif.h"
#include "orderlink/risaccess.h"
#include "orderlink/risfacade.h"
#include "orderlink/rismetalistitem.h"
#include "orderlink/risresult.h"
#include "platform/ui/resources.h"
#include "widgetry/fontinfo.h"
#include "widgetry/messageboxes.h"
#include "widgetry/txttranslator.h"

#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr unsigned int kConfigExclamationOk = 48;
// Used for the two delete questions, whose answers are compared with IDYES; any other answer keeps
// the item.
constexpr unsigned int kConfigExclamationYesNo = 52;

// Message texts and captions.
constexpr unsigned int kConfigNameTakenText = 10162;
constexpr unsigned int kConfigNameEmptyText = 10168;
constexpr unsigned int kConfigNameCaption = 10169;
constexpr unsigned int kConfigNothingSelectedText = 10170;
constexpr unsigned int kConfigFontCaption = 10171;
constexpr unsigned int kConfigFontDeleteText = 10172;
constexpr unsigned int kConfigFilterTagTakenText = 10173;
constexpr unsigned int kConfigFilterNewCaption = 10174;
constexpr unsigned int kConfigFilterDeleteCaption = 10175;
constexpr unsigned int kConfigFilterDeleteText = 10176;
constexpr unsigned int kConfigFilterEditCaption = 10177;
constexpr unsigned int kConfigFontDeleteCaption = 10185;

// Column titles and the filter states.
constexpr unsigned int kConfigTitleName = 10178;
constexpr unsigned int kConfigTitleState = 10163;
constexpr unsigned int kConfigTitleInitial = 10164;
constexpr unsigned int kConfigTitleKind = 10165;
constexpr unsigned int kConfigTitleValue = 10166;
constexpr unsigned int kConfigFilterOn = 10167;
constexpr unsigned int kConfigFilterOff = 10179;

constexpr const wchar_t* kConfigListCategory = L"Worklist";
// Limits the spin controls only. The entries themselves are checked in DoDataExchange against the
// much larger bounds below.
constexpr int kConfigSpinMax = 30;
// The largest entries whose milliseconds still fit the view's int fields.
constexpr DWORD kConfigMaxPollMinutes = INT_MAX / 60000;
// 2147483 seconds give 2147483000 ms, which fits below INT_MAX (2147483647); one second more would
// not. For the poll time the limit is 35791 minutes, or 2147460000 ms.
constexpr DWORD kConfigMaxReconnectSeconds = INT_MAX / 1000;

// Report-list styles the layer has no names for.
constexpr DWORD kConfigListSingleSelection = 0x0004;
constexpr DWORD kConfigListShowSelectionAlways = 0x0008;

// The choose-font dialog's flag for the screen fonts with effects.
constexpr unsigned long kConfigFontDialogFlags = 256;

CString ViewConfigText(unsigned int id) {
    CString text;
    NUi::LoadStringW(id, &text);
    return text;
}

// A default font of its kind applies whatever the item holds: no tag, or the tag that stands for none entered.
bool ViewConfigHasCondition(const CUIWLFont* font) {
    // Null counts as having no condition, so the result of ViewConfigFontOfRow can be passed in
    // untested.
    return font && font->m_conditionTag != 0 && font->m_conditionTag != CUIWLFont::kNoTag;
}

// Each row's item data is read as a pointer to its font, without taking a reference. Rows outside
// the list give null, so callers may pass -1 for no focus, or a neighbour beyond either end.
CUIWLFont* ViewConfigFontOfRow(const CListCtrl& list, int row) {
    if (row < 0 || row >= list.GetItemCount()) return nullptr;
    return reinterpret_cast<CUIWLFont*>(list.GetItemData(row));
}

} // namespace

// These handlers change the controls and the working copy m_work. The view itself is written in
// OnOK, which is an override and needs no entry here.
BEGIN_MESSAGE_MAP(CUIDlgViewConfig, CUIDialogEx)
ON_BN_CLICKED(CUIDlgViewConfig::kDoInitialQuery, OnDoInitialQuery)
ON_BN_CLICKED(CUIDlgViewConfig::kInitialQueryButton, OnInitialQuery)
ON_BN_CLICKED(CUIDlgViewConfig::kQueryFieldsButton, OnQueryFields)
ON_BN_CLICKED(CUIDlgViewConfig::kSortNone, OnSortNone)
ON_BN_CLICKED(CUIDlgViewConfig::kSortHeaders, OnSortHeaders)
ON_BN_CLICKED(CUIDlgViewConfig::kSortExtended, OnSortExtended)
ON_BN_CLICKED(CUIDlgViewConfig::kSortExtendedButton, OnSortExtendedSettings)
ON_BN_CLICKED(CUIDlgViewConfig::kFilterNew, OnFilterNew)
ON_BN_CLICKED(CUIDlgViewConfig::kFilterDelete, OnFilterDelete)
ON_BN_CLICKED(CUIDlgViewConfig::kFilterEdit, OnFilterEdit)
ON_BN_CLICKED(CUIDlgViewConfig::kFontChoose, OnFontChoose)
ON_BN_CLICKED(CUIDlgViewConfig::kFontNew, OnFontNew)
ON_BN_CLICKED(CUIDlgViewConfig::kFontDelete, OnFontDelete)
ON_BN_CLICKED(CUIDlgViewConfig::kFontCondition, OnFontCondition)
ON_BN_CLICKED(CUIDlgViewConfig::kFontUp, OnFontUp)
ON_BN_CLICKED(CUIDlgViewConfig::kFontDown, OnFontDown)
END_MESSAGE_MAP()

CUIDlgViewConfig::CUIDlgViewConfig(CWnd* parent, IUIWLView* view, const CString& description)
    : CUIDialogEx(kTemplate, parent, false), m_view(view), m_work(CUIWLView::NewDefault()), m_description(description) {
    // Without a view the default working copy stays as it is, and OnOK leaves out the write back.
    if (m_view) m_work->Copy(m_view.get());
}

CUIDlgViewConfig::~CUIDlgViewConfig() = default;

void CUIDlgViewConfig::DoDataExchange(CDataExchange* dx) {
    CUIDialogEx::DoDataExchange(dx);
    DDX_Control(dx, kName, m_nameEdit);
    DDX_Control(dx, kList, m_listCombo);
    DDX_Control(dx, kPollSpin, m_pollSpin);
    DDX_Control(dx, kReconnectSpin, m_reconnectSpin);
    DDX_Control(dx, kSortExtendedButton, m_sortExtendedButton);
    DDX_Control(dx, kInitialQueryButton, m_initialQueryButton);
    DDX_Control(dx, kFilterList, m_filterList);
    DDX_Control(dx, kFontNew, m_fontNew);
    DDX_Control(dx, kFontCondition, m_fontCondition);
    DDX_Control(dx, kFontDelete, m_fontDelete);
    DDX_Control(dx, kFontUp, m_fontUp);
    DDX_Control(dx, kFontDown, m_fontDown);

    DDX_Text(dx, kName, m_description);
    DDX_CBIndex(dx, kList, m_listIndex);
    DDX_Text(dx, kPollTime, m_pollMinutes);
    // The limit check has to follow the exchange of the same field, as MFC puts the focus back on
    // the control exchanged last. The cast lets the upper bound catch negative values too: -1
    // becomes 4294967295.
    DDV_MinMaxDWord(dx, static_cast<DWORD>(m_pollMinutes), 0, kConfigMaxPollMinutes);
    DDX_Text(dx, kReconnectTime, m_reconnectSeconds);
    DDV_MinMaxDWord(dx, static_cast<DWORD>(m_reconnectSeconds), 0, kConfigMaxReconnectSeconds);
    DDX_Check(dx, kUpdateLock, m_updateLock);
    // The value is the index within the radio group: 0 none, 1 headers, 2 extended. OnInitDialog
    // and OnOK use the same numbers.
    DDX_Radio(dx, kSortNone, m_sortType);
    DDX_Check(dx, kSortAllowed, m_sortAllowed);
    // DDX_Check works on an int, so each bool goes through a local one. The loop serves both
    // directions: on loading, the flag is shown and written back unchanged; on saving, it takes
    // the state of the box.
    const std::pair<int, bool*> checks[] = {{kDoInitialQuery, &m_doInitialQuery},
                                            {kQueryAllowed, &m_queryAllowed},
                                            {kQueryEmptyAllowed, &m_queryEmptyAllowed},
                                            {kFontsToAllViews, &m_fontsToAllViews}};
    for (const auto& [id, flag] : checks) {
        int checked = *flag ? 1 : 0;
        DDX_Check(dx, id, checked);
        *flag = checked != 0;
    }
}

void CUIDlgViewConfig::CreateFontList() {
    // The rows are drawn by the list itself only when it makes its owner part
    // at creation, so it takes the place of the template's placeholder.
    CWnd* placeholder = GetDlgItem(kFontList);
    // Does nothing if the list already has a window, so a second call cannot create it twice.
    if (!placeholder || m_fontList.GetSafeHwnd()) return;
    CRect place;
    // The rectangle comes in screen coordinates, but a child window is placed in its parent's
    // client coordinates.
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | kConfigListSingleSelection |
                        kConfigListShowSelectionAlways | LVS_OWNERDRAWFIXED;
    // The placeholder gives up its id first, so that kFontList names only the new list while both
    // windows exist.
    placeholder->SetDlgCtrlID(0);
    if (m_fontList.Create(style, place, this, kFontList))
        m_fontList.SetWindowPos(placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Destroyed last, because the new list is inserted behind it in the Z order, which is also the
    // tab order of the dialog.
    placeholder->DestroyWindow();
}

BOOL CUIDlgViewConfig::OnInitDialog() {
    // Done before the base class sets up the dialog, so that the placeholder has already been
    // replaced by then.
    CreateFontList();
    CUIDialogEx::OnInitDialog();
    // The element type is spelled out so that pointers to the different control classes convert to
    // their common base.
    for (CUIWndMove* control : std::initializer_list<CUIWndMove*>{
             &m_nameEdit, &m_listCombo, &m_pollSpin, &m_reconnectSpin, &m_sortExtendedButton, &m_initialQueryButton,
             &m_filterList, &m_fontList, &m_fontNew, &m_fontCondition, &m_fontDelete, &m_fontUp, &m_fontDown})
        control->InitSizing(0, 0, 0, 0);
    m_pollSpin.SetRange(0, kConfigSpinMax);
    m_reconnectSpin.SetRange(0, kConfigSpinMax);

    // The view keeps milliseconds, the form whole minutes and seconds. 300000 ms shows as 5
    // minutes, which OnOK turns back into 300000; the division drops any remainder.
    m_pollMinutes = m_work->GetPollTime() / 60000;
    m_reconnectSeconds = m_work->GetReconnectTime() / 1000;
    m_updateLock = m_work->IsUpdateLocked() ? 1 : 0;

    // Without the lists the rest of the view's settings still show, so that OK
    // cannot write the defaults of an empty form over them.
    RGR<IRisMetaListItem> lists;
    IRisAccess* access = NRRisFacade::Access();
    if (!access || RIS_FAILED(access->QueryMetaList(&lists))) {
        NGEventLog::LogIf(NGEventLog::Error, 11444, [] { return NGEventLog::CMessage(L"Could not query for META list"); });
        // Drops whatever a failed query may have left behind, so the combo gets no entries.
        lists.RemoveAll();
    }
    CTxtTranslator* translator = CTxtTranslator::Instance();
    for (const auto& entry : lists) {
        if (!entry) continue;
        const int position = m_listCombo.AddString(translator->GetDisplayString(entry->GetDescription(), kConfigListCategory),
                                                   static_cast<DWORD>(m_listCombo.GetCount()));
        // The position comes from AddString and not from a loop counter, so skipped null entries
        // do not shift it.
        if (entry->GetUID() == m_work->GetListUID()) m_listIndex = position;
    }
    // The view's list is not among those offered, or there are none: name and list are locked,
    // while the other settings can still be edited.
    if (m_listIndex == -1) {
        m_nameEdit.EnableWindow(FALSE);
        m_listCombo.EnableWindow(FALSE);
    }

    // Turns the sort type into a radio index; OnOK does the reverse. Any value other than none and
    // extended shows as headers and is written back as VST_HEADERS. The settings button is enabled
    // for the extended sort only.
    switch (m_work->GetSortType()) {
    case VST_NONE:
        m_sortType = 0;
        m_sortExtendedButton.EnableWindow(FALSE);
        break;
    case VST_EXTENDED:
        m_sortType = 2;
        break;
    default:
        m_sortType = 1;
        m_sortExtendedButton.EnableWindow(FALSE);
        break;
    }
    m_sortAllowed = m_work->IsSortAllowed() ? 1 : 0;

    // The columns must exist before the rows are filled, because FillFilterList writes texts into
    // columns 1 and 2.
    m_filterList.InsertColumn(0, ViewConfigText(kConfigTitleName), LVCFMT_LEFT, 100);
    m_filterList.InsertColumn(1, ViewConfigText(kConfigTitleState), LVCFMT_LEFT, 65);
    m_filterList.InsertColumn(2, ViewConfigText(kConfigTitleInitial), LVCFMT_LEFT, 150);
    FillFilterList();

    m_initialQuery.RemoveAll();
    // The call does two things: it fetches the query and tells whether the view has one, which
    // sets the check box.
    m_doInitialQuery = m_work->GetInitialQuery(&m_initialQuery);
    m_queryAllowed = m_work->GetQueryAllowed();
    m_queryEmptyAllowed = m_work->GetQueryEmptyAllowed();
    m_initialQueryButton.EnableWindow(m_doInitialQuery ? TRUE : FALSE);

    m_fontList.InsertColumn(0, ViewConfigText(kConfigTitleKind), LVCFMT_LEFT, 150);
    m_fontList.InsertColumn(1, ViewConfigText(kConfigTitleName), LVCFMT_LEFT, 100);
    m_fontList.InsertColumn(2, ViewConfigText(kConfigTitleValue), LVCFMT_LEFT, 90);
    FillFontList();
    m_filterList.SetExtendedStyle(m_filterList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_fontList.SetExtendedStyle(m_fontList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // Moves the members set above into the controls. Without it OnOK would read the older control
    // contents back and write those into the view.
    UpdateData(FALSE);
    return TRUE;
}

void CUIDlgViewConfig::FillFilterList() {
    m_filterList.DeleteAllItems();
    const CString on = ViewConfigText(kConfigFilterOn);
    const CString off = ViewConfigText(kConfigFilterOff);
    int row = 0;
    for (const auto& filter : m_work->GetAllFilters()) {
        // Filters that need not be saved are not shown, so a row number is no index into
        // GetAllFilters. SavedFilterAt applies the same test to get from the row to the filter.
        if (!filter || !filter->MustBeSaved()) continue;
        const int at = m_filterList.InsertItem(row, filter->GetDescription());
        if (at < 0) continue;
        m_filterList.SetItemText(at, 1, filter->IsEnabled() ? on : off);
        // Several initial values share one cell: A and B appear as "A,B".
        m_filterList.SetItemText(at, 2, NGStrUtil::Join(filter->GetInitial(), L","));
        ++row;
    }
}

// Loads the fonts from the working copy. From then on the list control holds their current set and
// order, until OnOK collects them into m_work again.
void CUIDlgViewConfig::FillFontList() {
    m_fontList.DeleteAllItems();
    for (const auto& font : m_work->GetFonts())
        if (font) m_fontList.AddFont(font.get());
    RedrawWindow();
    UpdateFontButtons();
}

// Goes by the focused row, not the selected one, and gives -1 when no row has the focus.
int CUIDlgViewConfig::FocusedRow(const CListCtrl& list) const { return list.GetNextItem(-1, LVNI_FOCUSED); }

void CUIDlgViewConfig::UpdateFontButtons() {
    // A notification can lead here through WindowProc, so the list's window is tested before it is
    // used.
    if (!m_fontList.GetSafeHwnd()) return;
    const int row = FocusedRow(m_fontList);
    const CUIWLFont* font = ViewConfigFontOfRow(m_fontList, row);
    const bool conditional = ViewConfigHasCondition(font);
    const CUIWLFont* above = ViewConfigFontOfRow(m_fontList, row - 1);
    const CUIWLFont* below = ViewConfigFontOfRow(m_fontList, row + 1);
    m_fontNew.EnableWindow(font ? TRUE : FALSE);
    m_fontDelete.EnableWindow(conditional ? TRUE : FALSE);
    m_fontCondition.EnableWindow(conditional ? TRUE : FALSE);
    // For rows of one kind holding conditional fonts A and B and then a default D, A can only go
    // down and B only up. B may not pass D, as a move down needs a conditional font below. D
    // itself can be neither moved nor deleted, but can serve as source for a new font.
    m_fontUp.EnableWindow(conditional && above && above->m_kind == font->m_kind ? TRUE : FALSE);
    m_fontDown.EnableWindow(conditional && below && below->m_kind == font->m_kind && ViewConfigHasCondition(below) ? TRUE
                                                                                                           : FALSE);
}

LRESULT CUIDlgViewConfig::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class handles the message first, and its result is returned unchanged; the button
    // update is only added to it.
    const LRESULT result = CUIDialogEx::WindowProc(message, wParam, lParam);
    if (message == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Sent for every change of a row, so the buttons follow both mouse and keyboard. One click
        // can cause several of these, which does no harm, since the update just recomputes all
        // buttons.
        if (header->idFrom == static_cast<UINT_PTR>(kFontList) && header->code == LVN_ITEMCHANGED) UpdateFontButtons();
    }
    return result;
}

void CUIDlgViewConfig::OnDoInitialQuery() {
    // Brings m_doInitialQuery up to date with the click before it is used; the call reads the
    // whole form, not just this box.
    UpdateData(TRUE);
    m_initialQueryButton.EnableWindow(m_doInitialQuery ? TRUE : FALSE);
}

void CUIDlgViewConfig::OnInitialQuery() {
    // The query dialog is given m_queryEmptyAllowed, which must reflect the box as it is now.
    UpdateData(TRUE);
    CUIWLDlgQuery dialog(this, m_queryEmptyAllowed, true, CUIWLDlgQuery::KeepQueryStored);
    NDcm::CSet query;
    m_work->GetInitialQuery(&query);
    RGR<CUIWLTagDescription> fields;
    // Taken from the working copy, so fields changed through OnQueryFields in this session are
    // already used.
    m_work->GetQueryFields(&fields);
    dialog.Set(query, fields);
    if (dialog.DoModal() != IDOK) return;
    dialog.Get(&query);
    m_work->SetInitialQuery(query);
}

void CUIDlgViewConfig::OnQueryFields() {
    // With a null header the dialog derives the columns' kind from the view's own list. Since it
    // works on m_work, reopening it shows the fields chosen before.
    CUIDlgSortQueryFields dialog(this, m_work.get(), nullptr);
    if (dialog.DoModal() == IDOK) m_work->SetQueryFields(dialog.GetSelectedFields());
}

// The three radio handlers only switch the settings button. The choice itself is read from the
// radio group by DoDataExchange.
void CUIDlgViewConfig::OnSortNone() { m_sortExtendedButton.EnableWindow(FALSE); }

void CUIDlgViewConfig::OnSortHeaders() { m_sortExtendedButton.EnableWindow(FALSE); }

void CUIDlgViewConfig::OnSortExtended() { m_sortExtendedButton.EnableWindow(TRUE); }

void CUIDlgViewConfig::OnSortExtendedSettings() {
    CUIDlgSortExtended dialog(this, m_work.get(), nullptr);
    // Only the lock flag is carried over here; the dialog was given the working copy itself.
    if (dialog.DoModal() == IDOK) m_work->EnableLockItems(dialog.IsItemsLocked());
}

// Counts only the filters FillFilterList shows. With saved S1, unsaved U and saved S2, row 1 skips
// U and gives S2. A row of -1 or past the end gives an empty reference.
ref_ptr<CUIWLFilter> CUIDlgViewConfig::SavedFilterAt(int row) {
    if (row < 0) return {};
    int saved = 0;
    for (const auto& filter : m_work->GetAllFilters()) {
        if (!filter || !filter->MustBeSaved()) continue;
        if (saved++ == row) return ref_ptr<CUIWLFilter>(filter.get());
    }
    return {};
}

void CUIDlgViewConfig::OnFilterNew() {
    const ref_ptr<CUIWLFilter> filter(new CUIWLFilter(0, true));
    RGR<CUIWLFilter>& filters = m_work->GetAllFilters();
    CUIDlgViewFilter dialog(this, &filters, filter.get());
    if (dialog.DoModal() != IDOK) return;
    // The tag is settled in the dialog, so it can be compared only afterwards. Hidden filters
    // count as well, and on a clash the new filter is dropped with its last local reference.
    for (const auto& other : filters) {
        if (other && other->GetTag() == filter->GetTag()) {
            NUIWndUtils::MessageBoxW(kConfigFilterTagTakenText, kConfigFilterNewCaption, kConfigExclamationOk, this, false);
            return;
        }
    }
    // filters refers to the working copy's own list, so this is what adds the filter to m_work.
    filters.Add(filter.get());
    FillFilterList();
}

void CUIDlgViewConfig::OnFilterEdit() {
    const ref_ptr<CUIWLFilter> filter = SavedFilterAt(FocusedRow(m_filterList));
    if (!filter) {
        NUIWndUtils::MessageBoxW(kConfigNothingSelectedText, kConfigFilterEditCaption, kConfigExclamationOk, this, false);
        return;
    }
    // The dialog is handed the stored filter object itself, so after OK only the rows have to be
    // rebuilt.
    CUIDlgViewFilter dialog(this, &m_work->GetAllFilters(), filter.get());
    if (dialog.DoModal() == IDOK) FillFilterList();
}

void CUIDlgViewConfig::OnFilterDelete() {
    const ref_ptr<CUIWLFilter> filter = SavedFilterAt(FocusedRow(m_filterList));
    if (!filter) {
        NUIWndUtils::MessageBoxW(kConfigNothingSelectedText, kConfigFilterDeleteCaption, kConfigExclamationOk, this, false);
        return;
    }
    if (NUIWndUtils::MessageBoxW(kConfigFilterDeleteText, kConfigFilterDeleteCaption, kConfigExclamationYesNo, this, false) != IDYES)
        return;
    RGR<CUIWLFilter>& filters = m_work->GetAllFilters();
    RGR<CUIWLFilter> kept;
    // Compares by identity, so exactly the chosen object is left out. The local reference keeps it
    // alive while the list is replaced.
    for (const auto& other : filters)
        if (other.get() != filter.get()) kept.Add(other.get());
    // Assigning through the reference replaces the list inside m_work.
    filters = kept;
    FillFilterList();
}

// Shows the message itself, so callers just return on false. After true, the focused row is known
// to have a font.
bool CUIDlgViewConfig::IsFontSelected() {
    if (ViewConfigFontOfRow(m_fontList, FocusedRow(m_fontList))) return true;
    NUIWndUtils::MessageBoxW(kConfigNothingSelectedText, kConfigFontCaption, kConfigExclamationOk, this, false);
    return false;
}

void CUIDlgViewConfig::OnFontChoose() {
    if (!IsFontSelected()) return;
    CUIWLFont* font = ViewConfigFontOfRow(m_fontList, FocusedRow(m_fontList));
    CCtlFontInfo chosen(font->m_font);
    // The choice is made on a copy, so cancelling, or picking an equal font, leaves the row's font
    // untouched.
    if (!CCtlFontInfo::DoModalDialog(&chosen, this, kConfigFontDialogFlags) || chosen.IsEqual(font->m_font)) return;
    font->m_font = chosen;
    m_fontList.Invalidate();
}

void CUIDlgViewConfig::OnFontNew() {
    const int focused = FocusedRow(m_fontList);
    // Without a focused row the first one serves as the source; in an empty list there is none,
    // and the method returns.
    const int row = focused < 0 ? 0 : focused;
    const CUIWLFont* source = ViewConfigFontOfRow(m_fontList, row);
    if (!source) return;
    const ref_ptr<CUIWLFont> font(new CUIWLFont(*source));
    // The copy keeps the source's kind and font, but starts without a condition for the user to
    // enter one.
    font->m_conditionTag = 0;
    font->m_conditionValue.Empty();
    CUIDlgViewFont dialog(this, font.get());
    if (dialog.DoModal() != IDOK) return;
    m_fontList.AddFont(font.get(), row);
    m_fontList.Invalidate();
    UpdateFontButtons();
}

void CUIDlgViewConfig::OnFontCondition() {
    if (!IsFontSelected()) return;
    const int row = FocusedRow(m_fontList);
    CUIDlgViewFont dialog(this, ViewConfigFontOfRow(m_fontList, row));
    dialog.DoModal();
    // The texts are set again whatever the dialog returned, as they are derived from the font and
    // must match it.
    m_fontList.SetItemText(row, 0, ViewConfigFontOfRow(m_fontList, row)->GetKindName());
    m_fontList.SetRowTexts(row, ViewConfigFontOfRow(m_fontList, row));
    m_fontList.Invalidate();
    UpdateFontButtons();
}

void CUIDlgViewConfig::OnFontDelete() {
    if (!IsFontSelected()) return;
    if (NUIWndUtils::MessageBoxW(kConfigFontDeleteText, kConfigFontDeleteCaption, kConfigExclamationYesNo, this, false) != IDYES)
        return;
    const int row = FocusedRow(m_fontList);
    // The fonts are collected before the rows go, because the list is rebuilt from this
    // collection. The references also hold the fonts until they have been added again.
    RGR<CUIWLFont> fonts;
    m_fontList.GetFonts(fonts);
    m_fontList.DeleteAllItems();
    for (int i = 0; i < fonts.GetSize(); ++i)
        if (i != row) m_fontList.AddFont(fonts[i]);
    m_fontList.Invalidate();
    UpdateFontButtons();
}

void CUIDlgViewConfig::OnFontUp() { MoveFont(-1); }

void CUIDlgViewConfig::OnFontDown() { MoveFont(1); }

void CUIDlgViewConfig::MoveFont(int step) {
    if (!IsFontSelected()) return;
    const int row = FocusedRow(m_fontList);
    const int other = row + step;
    // Stops at the first and the last row. Only the existence of the neighbour is tested here; the
    // rules on kind and condition are kept by UpdateFontButtons, which disables the buttons.
    if (!ViewConfigFontOfRow(m_fontList, other)) return;
    constexpr UINT kConfigStates = LVIS_SELECTED | LVIS_FOCUSED;
    // Both states are read now, since deleting the rows loses them.
    const UINT rowState = m_fontList.GetItemState(row, kConfigStates);
    const UINT otherState = m_fontList.GetItemState(other, kConfigStates);
    RGR<CUIWLFont> fonts;
    m_fontList.GetFonts(fonts);
    // The pointers own nothing; fonts keeps the references until every row has been added again,
    // so it must outlive the loop below.
    std::vector<CUIWLFont*> order;
    for (const auto& font : fonts) order.push_back(font.get());
    std::swap(order[static_cast<std::size_t>(row)], order[static_cast<std::size_t>(other)]);
    m_fontList.DeleteAllItems();
    for (CUIWLFont* font : order) m_fontList.AddFont(font);
    // The moved font keeps its selection and focus at its new place; it is
    // set last, as taking the focus from a row may take it from the list.
    m_fontList.SetItemState(row, otherState, kConfigStates);
    m_fontList.SetItemState(other, rowState, kConfigStates);
    m_fontList.Invalidate();
    UpdateFontButtons();
}

void CUIDlgViewConfig::OnOK() {
    // Fails when an entry cannot be read or is out of range; the dialog then stays open.
    if (!UpdateData(TRUE)) return;
    if (m_description.IsEmpty()) {
        NUIWndUtils::MessageBoxW(kConfigNameEmptyText, kConfigNameCaption, kConfigExclamationOk, this, false);
        return;
    }
    if (m_doInitialQuery) {
        NDcm::CSet present;
        // A ticked box without a stored query saves an empty one, so that the view still counts as
        // having an initial query. present only receives the result and is not used further.
        if (!m_work->GetInitialQuery(&present)) m_work->SetInitialQuery(NDcm::CSet());
    } else {
        m_work->ClearInitialQuery();
    }

    CUIWLViewMgr* manager = CUIWLViewMgr::Instance();
    RGR<IUIWLView> views;
    manager->GetViewList(&views);
    CTxtTranslator* translator = CTxtTranslator::Instance();
    for (const auto& view : views) {
        // The edited view is skipped, or keeping its own name would count as a clash. The others
        // are compared by the name they show, not the stored one.
        if (!view || view.get() == m_view.get()) continue;
        if (translator->GetDisplayString(view->GetDescription(), kConfigListCategory) == m_description) {
            NUIWndUtils::MessageBoxW(kConfigNameTakenText, kConfigNameCaption, kConfigExclamationOk, this, false);
            return;
        }
    }

    // Cannot overflow, as DoDataExchange has limited the entry to 35791 minutes.
    m_work->SetPollTime(m_pollMinutes * 60000);
    m_work->SetReconnectTime(m_reconnectSeconds * 1000);
    m_work->EnableUpdateLock(m_updateLock != 0);
    m_work->SetSortType(m_sortType == 0 ? VST_NONE : m_sortType == 2 ? VST_EXTENDED : VST_HEADERS);
    m_work->SetSortAllowed(m_sortAllowed != 0);
    RGR<CUIWLFont> fonts;
    m_fontList.GetFonts(fonts);
    // GetFonts gives a reference, so this replaces the working copy's fonts with the list's
    // current set and order.
    m_work->GetFonts() = fonts;

    // Reset first, so that without a chosen list no earlier key is left.
    m_listKey = CGUID();
    if (m_listIndex != -1) {
        CString shown;
        m_listCombo.GetLBText(m_listIndex, shown);
        m_listKey = CGUID(translator->GetInternalString(shown, kConfigListCategory));
    }

    // Kept until the dialog has closed: the list may go with the last other reference.
    const ref_ptr<IRisListCtrl> listCtrl(m_work->GetListCtrl());
    if (listCtrl && m_listKey.IsValid()) listCtrl->InitializeList(false);

    if (m_fontsToAllViews) {
        // Uses the views fetched for the name check, but without leaving out the edited one. It
        // runs after m_work received its fonts, and each view tells its observers right after its
        // copy.
        for (const auto& view : views) {
            if (!view) continue;
            view->CopyFont(m_work.get());
            view->NotifyObservers(CUIWLViewEvent(CUIWLViewEvent::Changed, view.get()));
        }
    }

    // The only write into the edited view's settings as a whole, placed after all checks. Neither
    // the name in m_description nor m_listKey is written into the view by this method.
    if (m_view) m_view->Copy(m_work.get());
    // Ends the dialog directly; MFC's CDialog::OnOK would read the form a second time.
    EndDialog(IDOK);
}
