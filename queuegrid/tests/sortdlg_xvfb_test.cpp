// The extended sort, query-field and column dialogs on a real X display
// (Xvfb), driven by xdotool: sort keys whose column is gone dropped with a
// warning each, keys added, removed and turned round, stored as the view's
// initial order or, from a column header, as that kind's keys; query fields
// moved in, out, up and down and reset; a column's tag typed and its title
// taken from it, an entry without tag or title refused. Each dialog at its
// default size against a committed picture.
#include "xvfb_fixture.h"

#include "queuegrid/dialogs/dlgeditcolumn.h"
#include "queuegrid/dialogs/dlgsortextended.h"
#include "queuegrid/dialogs/dlgsortqueryfields.h"

#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"
#include "tagwidgets/edittag.h"
#include "tagwidgets/translator.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned long kSdName = 0x00100010;
constexpr unsigned long kSdPatientId = 0x00100020;
constexpr unsigned long kSdStudyDate = 0x00080020;
constexpr unsigned long kSdModality = 0x00080060;
// Tags of sort keys whose columns were removed.
constexpr unsigned long kSdReferrer = 0x00080090;
constexpr unsigned long kSdStudyUid = 0x0020000D;
constexpr unsigned long kSdNoTag = 0xFFFEFFFF;
constexpr const wchar_t* kSdUnofferedList = L"1.2.999.97.77";

// The entries of a list box of the dialog, "|"-separated, the selected one in brackets.
std::string SdEntries(CWnd* dialog, int id) {
    auto* list = dialog ? static_cast<CListBox*>(dialog->GetDlgItem(id)) : nullptr;
    if (!list) return "<none>";
    std::string out;
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        const std::string entry = i == list->GetCurSel() ? "[" + text.ToUtf8() + "]" : text.ToUtf8();
        out += (i ? "|" : "") + entry;
    }
    return out;
}

std::string SdKeys(const RG<CWLSortInfo>& keys) {
    std::string out;
    for (const CWLSortInfo& key : keys) {
        char text[16];
        std::snprintf(text, sizeof text, "%08lx%c ", key.tag, key.ascending ? '+' : '-');
        out += text;
    }
    return out;
}

std::string SdFields(const RGR<CUIWLTagDescription>& fields) {
    std::string out;
    for (const auto& field : fields) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08lx=", field->GetTag());
        out += tag + field->GetDescription().ToUtf8() + " ";
    }
    return out;
}

// The shown dialog of the template.
CWnd* SdShown(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) == templateId) return w;
    return nullptr;
}

// A view that has no columns for any kind.
class CSdViewWithoutColumns : public CUIWLView {
public:
    ref_ptr<CUIWLHeaderData> GetHeader(ERisItem) override { return {}; }
};

class SortDialogsOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        NTest::CQueueGridOnXTest::SetUp();
        // The column dialog's tag edit.
        NTagWidgetsTest::AddBundles(m_bundles, {"TagWidgets_en-us.lvlang"});
        // Out of every window, where no test points.
        ASSERT_TRUE(Xdo("mousemove 1275 1020"));
        s_pointer = CPoint(1275, 1020);
    }

    // Opens a modal dialog (directly or through a command), its steps run
    // once the dialog of the template shows; true when every step was done.
    bool Drive(UINT templateId, const std::function<void()>& open, std::vector<Step> steps) {
        return DriveModal(
            open, [templateId] { return SdShown(templateId) != nullptr; }, std::move(steps));
    }

    static bool ClickOn(CWnd* control, int dx = 6, int dy = -1) {
        if (!control) return false;
        CRect r;
        control->GetWindowRect(&r);
        const CPoint at(r.left + dx, dy < 0 ? r.CenterPoint().y : r.top + dy);
        // A synchronous move to where the pointer already is would wait for a motion that never comes.
        const std::string move =
            at == s_pointer ? std::string() : "mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " ";
        s_pointer = at;
        return Xdo(move + "click 1");
    }
    // A step: a click on a control of the shown dialog.
    static Step Press(UINT templateId, int id) {
        return [templateId, id] {
            CWnd* dialog = SdShown(templateId);
            return dialog && ClickOn(dialog->GetDlgItem(id));
        };
    }
    // Steps: the list's entry chosen as a user does, a click on the first
    // entry and the arrow keys down to it, then waiting until it is selected.
    static std::vector<Step> Choose(UINT templateId, int id, int index) {
        std::vector<Step> steps{[templateId, id] {
                                    CWnd* dialog = SdShown(templateId);
                                    return dialog && ClickOn(dialog->GetDlgItem(id), 12, 7);
                                },
                                [templateId, id] {
                                    CWnd* dialog = SdShown(templateId);
                                    return dialog && CWnd::GetFocus() == dialog->GetDlgItem(id);
                                },
                                Keys("key --delay 30 Home")};
        for (int i = 0; i < index; ++i) steps.push_back(Keys("key --delay 30 Down"));
        steps.push_back([templateId, id, index] {
            auto* list = static_cast<CListBox*>(SdShown(templateId)->GetDlgItem(id));
            return list->GetCurSel() == index;
        });
        return steps;
    }
    // Steps: a message box shows, its text is kept, it is closed.
    static std::vector<Step> Refused(std::string* text) {
        return {[text] { return !(*text = NTest::ShownBoxText()).empty(); }, [] { return NTest::CloseShownBox(), true; },
                [] { return NTest::ShownBoxText().empty(); }};
    }
    // A step: the list shows these entries.
    static Step Shows(UINT templateId, int id, const std::string& entries) {
        return [templateId, id, entries] { return SdEntries(SdShown(templateId), id) == entries; };
    }

    // A view of the local study list (or of a list no RIS offers) whose study level has these columns.
    static ref_ptr<IUIWLView> StudyView(const std::vector<std::pair<unsigned long, const wchar_t*>>& columns,
                                        const wchar_t* listUid = NTest::kStudyListUid) {
        const ref_ptr<IRisMetaListItem> item = MetaItem(listUid);
        const ref_ptr<IUIWLView> view =
            item ? CUIWLView::NewDefault(item.get()) : ref_ptr<IUIWLView>(CUIWLView::NewDefault(true, CGUID(listUid)));
        EXPECT_TRUE(view);
        if (!view) return view;
        SetStudyColumns(view.get(), columns);
        return view;
    }
    static void SetStudyColumns(IUIWLView* view, const std::vector<std::pair<unsigned long, const wchar_t*>>& columns) {
        const ref_ptr<CUIWLHeaderData> studies = view->GetHeader(RIS_ITEM_STUDY);
        ASSERT_TRUE(studies);
        while (studies->GetColumnCount() > 0) studies->RemoveColumn(0);
        for (const auto& [tag, title] : columns) studies->AddColumn(new CUIWLColumn(tag, title, 100, 0));
    }
    static RG<CWLSortInfo> Order(const std::vector<std::pair<unsigned long, bool>>& keys) {
        RG<CWLSortInfo> order;
        for (const auto& [tag, ascending] : keys) order.Add(CWLSortInfo{tag, ascending});
        return order;
    }
    static RGR<CUIWLTagDescription> SdFieldList(const std::vector<std::pair<unsigned long, const wchar_t*>>& fields) {
        RGR<CUIWLTagDescription> list;
        for (const auto& [tag, title] : fields) list.Add(new CUIWLTagDescription(tag, title));
        return list;
    }
    static int Check(UINT templateId, int id) {
        return static_cast<CButton*>(SdShown(templateId)->GetDlgItem(id))->GetCheck();
    }

    // Where xdotool last put the pointer.
    inline static CPoint s_pointer;
};

constexpr UINT kSortT = CUIDlgSortExtended::kTemplate;
constexpr UINT kFieldsT = CUIDlgSortQueryFields::kTemplate;
constexpr UINT kColumnT = CDlgEditColumn::kTemplate;

TEST_F(SortDialogsOnX, TheInitialOrderLosesKeysWithoutColumnAndKeepsTheRestOnOK) {
    const ref_ptr<IUIWLView> view = StudyView(
        {{kSdName, L"Name"}, {kSdPatientId, L"ID"}, {kSdStudyDate, L"Date"}, {kSdModality, L"Modality"}});
    view->SetSortInitial(
        Order({{kSdStudyDate, true}, {kSdReferrer, false}, {kSdPatientId, false}, {kSdStudyUid, true}}));
    view->GetHeader(RIS_ITEM_STUDY)->SetSortKeys(Order({{kSdName, true}}));
    view->EnableLockItems(false);

    CUIDlgSortExtended dialog(&m_parent, view.get(), nullptr);
    INT_PTR result = 0;
    std::vector<Step> steps{[&] {
        EXPECT_LT(DiffersFromShot(&dialog, "sortdlg_sort"), 300);
        // Two keys had no column: each is dropped with its warning; the others show in their order.
        EXPECT_EQ(SdEntries(&dialog, CUIDlgSortExtended::kKeyList), "[Date]|ID");
        EXPECT_EQ(SdEntries(&dialog, CUIDlgSortExtended::kColumnList), "[Name]|Modality");
        EXPECT_EQ(Check(kSortT, CUIDlgSortExtended::kAscendingCheck), BST_CHECKED);
        EXPECT_EQ(Check(kSortT, CUIDlgSortExtended::kLockCheck), BST_UNCHECKED);
        return true;
    }};
    // ID sorts descending; a click turns it round.
    Append(&steps, Choose(kSortT, CUIDlgSortExtended::kKeyList, 1));
    steps.push_back([] { return Check(kSortT, CUIDlgSortExtended::kAscendingCheck) == BST_UNCHECKED; });
    steps.push_back(Press(kSortT, CUIDlgSortExtended::kAscendingCheck));
    steps.push_back([] { return Check(kSortT, CUIDlgSortExtended::kAscendingCheck) == BST_CHECKED; });
    // Modality joins as the last key, ascending, and leaves the columns.
    Append(&steps, Choose(kSortT, CUIDlgSortExtended::kColumnList, 1));
    steps.push_back(Press(kSortT, CUIDlgSortExtended::kAddButton));
    steps.push_back(Shows(kSortT, CUIDlgSortExtended::kKeyList, "[Date]|ID|Modality"));
    steps.push_back(Shows(kSortT, CUIDlgSortExtended::kColumnList, "[Name]"));
    // Date goes back among the columns, in column order.
    steps.push_back(Press(kSortT, CUIDlgSortExtended::kRemoveButton));
    steps.push_back(Shows(kSortT, CUIDlgSortExtended::kKeyList, "[ID]|Modality"));
    steps.push_back(Shows(kSortT, CUIDlgSortExtended::kColumnList, "[Name]|Date"));
    steps.push_back(Press(kSortT, CUIDlgSortExtended::kLockCheck));
    steps.push_back([] { return Check(kSortT, CUIDlgSortExtended::kLockCheck) == BST_CHECKED; });
    steps.push_back(Press(kSortT, IDOK));
    ASSERT_TRUE(Drive(kSortT, [&] { result = dialog.DoModal(); }, steps));
    EXPECT_EQ(result, IDOK);

    EXPECT_EQ(SdKeys(view->GetSortInitial()), "00100020+ 00080060+ ");
    EXPECT_EQ(SdKeys(view->GetHeader(RIS_ITEM_STUDY)->GetSortKeys()), "00100010+ ") << "the header's keys stay";
    EXPECT_TRUE(dialog.IsItemsLocked());
    EXPECT_FALSE(view->IsItemsLocked()) << "the caller applies the lock";
    const std::vector<std::string> warned = m_log->Logged(11440);
    ASSERT_EQ(warned.size(), 2u) << "once per missing key, not at every refill";
    EXPECT_NE(warned[0].find("Could not find tag (00080090) in columns. Item is removed from sorting"), std::string::npos)
        << warned[0];
    EXPECT_NE(warned[1].find("(0020000d)"), std::string::npos) << warned[1];
}

TEST_F(SortDialogsOnX, FromTheHeaderItSortsThatKindAndCancelChangesNothing) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(ShowList(grid, ctrl.get(), NTest::kStudyListUid, 2, [](IUIWLView* view) {
        SetStudyColumns(view, {{kSdName, L"Name"}, {kSdStudyDate, L"Date"}, {kSdModality, L"Modality"}});
        view->SetSortInitial(Order({{kSdName, false}}));
        view->GetHeader(RIS_ITEM_STUDY)->SetSortKeys(Order({{kSdStudyDate, false}, {kSdModality, true}}));
        view->EnableLockItems(true);
    }));
    CUIWLHeader* header = grid->GetHeader()->GetShownHeader();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->GetKind(), RIS_ITEM_STUDY);
    const ref_ptr<IUIWLView> view = grid->GetView();
    const auto extendedSort = [header] { header->SendMessage(WM_COMMAND, CUIWLHeader::kExtendedSortId); };

    // Cancel after changing everything: the keys, the initial order and the lock as they were.
    std::vector<Step> cancelled{[] {
        EXPECT_EQ(Check(kSortT, CUIDlgSortExtended::kLockCheck), BST_CHECKED);
        EXPECT_EQ(SdEntries(SdShown(kSortT), CUIDlgSortExtended::kKeyList), "[Date]|Modality");
        return true;
    }};
    cancelled.push_back(Press(kSortT, CUIDlgSortExtended::kRemoveButton));
    cancelled.push_back(Shows(kSortT, CUIDlgSortExtended::kKeyList, "[Modality]"));
    cancelled.push_back(Press(kSortT, CUIDlgSortExtended::kLockCheck));
    cancelled.push_back([] { return Check(kSortT, CUIDlgSortExtended::kLockCheck) == BST_UNCHECKED; });
    cancelled.push_back(Press(kSortT, IDCANCEL));
    ASSERT_TRUE(Drive(kSortT, extendedSort, cancelled));
    EXPECT_EQ(SdKeys(view->GetHeader(RIS_ITEM_STUDY)->GetSortKeys()), "00080020- 00080060+ ");
    EXPECT_EQ(SdKeys(view->GetSortInitial()), "00100010- ");
    EXPECT_TRUE(view->IsItemsLocked());

    // Every key removed: the direction box shows neither; OK stores no key for studies only.
    std::vector<Step> emptied{Press(kSortT, CUIDlgSortExtended::kRemoveButton),
                              Shows(kSortT, CUIDlgSortExtended::kKeyList, "[Modality]"),
                              Press(kSortT, CUIDlgSortExtended::kRemoveButton),
                              Shows(kSortT, CUIDlgSortExtended::kKeyList, ""),
                              Shows(kSortT, CUIDlgSortExtended::kColumnList, "[Name]|Date|Modality"),
                              [] { return Check(kSortT, CUIDlgSortExtended::kAscendingCheck) == BST_INDETERMINATE; },
                              // Without a key the direction box has nothing to turn round.
                              Press(kSortT, CUIDlgSortExtended::kAscendingCheck),
                              [] { return Check(kSortT, CUIDlgSortExtended::kAscendingCheck) == BST_INDETERMINATE; },
                              Press(kSortT, CUIDlgSortExtended::kLockCheck),
                              [] { return Check(kSortT, CUIDlgSortExtended::kLockCheck) == BST_UNCHECKED; },
                              Press(kSortT, IDOK)};
    ASSERT_TRUE(Drive(kSortT, extendedSort, emptied));
    EXPECT_EQ(SdKeys(view->GetHeader(RIS_ITEM_STUDY)->GetSortKeys()), "");
    EXPECT_EQ(SdKeys(view->GetSortInitial()), "00100010- ") << "the initial order stays";
    EXPECT_FALSE(view->IsItemsLocked()) << "the header applied the dialog's lock";
    EXPECT_TRUE(m_log->Logged(11440).empty());
}

TEST_F(SortDialogsOnX, ADialogWithoutColumnsLeavesTheOrderAndTheLockAlone) {
    // No RIS offers the view's list: the sort dialog finds no kind and no columns.
    const ref_ptr<IUIWLView> view = StudyView({{kSdName, L"Name"}}, kSdUnofferedList);
    view->SetSortInitial(Order({{kSdName, true}}));
    view->EnableLockItems(true);
    CUIDlgSortExtended dialog(&m_parent, view.get(), nullptr);
    INT_PTR result = 0;
    ASSERT_TRUE(Drive(kSortT, [&] { result = dialog.DoModal(); },
                      {[&] {
                           EXPECT_EQ(SdEntries(&dialog, CUIDlgSortExtended::kKeyList), "");
                           EXPECT_EQ(SdEntries(&dialog, CUIDlgSortExtended::kColumnList), "");
                           return Check(kSortT, CUIDlgSortExtended::kLockCheck) == BST_CHECKED;
                       },
                       Press(kSortT, IDOK)}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(SdKeys(view->GetSortInitial()), "00100010+ ") << "an order the dialog could not show is kept";
    EXPECT_TRUE(dialog.IsItemsLocked());
}

TEST_F(SortDialogsOnX, QueryFieldsMoveInOutUpAndDownAndReset) {
    const ref_ptr<IUIWLView> view = StudyView(
        {{kSdName, L"Name"}, {kSdPatientId, L"ID"}, {kSdStudyDate, L"Date"}, {kSdModality, L"Modality"}});
    view->SetQueryFields(SdFieldList({{kSdPatientId, L"Patient ID"}, {kSdStudyDate, L"Study date"}}));

    CUIDlgSortQueryFields dialog(&m_parent, view.get(), nullptr);
    INT_PTR result = 0;
    std::string noAvailable, noSelected;
    constexpr int kSel = CUIDlgSortQueryFields::kSelectedList;
    constexpr int kAvail = CUIDlgSortQueryFields::kAvailableList;
    std::vector<Step> steps{[&] {
        EXPECT_LT(DiffersFromShot(&dialog, "sortdlg_queryfields"), 300);
        // A column that is a query field already is not offered.
        EXPECT_EQ(SdEntries(&dialog, kSel), "[Patient ID]|Study date");
        EXPECT_EQ(SdEntries(&dialog, kAvail), "[Name]|Modality");
        return true;
    }};
    // Up on the first and Down on the last change nothing.
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kUpButton));
    steps.push_back(Shows(kFieldsT, kSel, "[Patient ID]|Study date"));
    Append(&steps, Choose(kFieldsT, kSel, 1));
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kDownButton));
    steps.push_back(Shows(kFieldsT, kSel, "Patient ID|[Study date]"));
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kUpButton));
    steps.push_back(Shows(kFieldsT, kSel, "[Study date]|Patient ID"));
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kDownButton));
    steps.push_back(Shows(kFieldsT, kSel, "Patient ID|[Study date]"));
    // Modality goes in before the selected field and stays selected.
    Append(&steps, Choose(kFieldsT, kAvail, 1));
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kAddButton));
    steps.push_back(Shows(kFieldsT, kSel, "Patient ID|[Modality]|Study date"));
    steps.push_back(Shows(kFieldsT, kAvail, "Name"));
    // Nothing offered is selected now: Add asks for a selection.
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kAddButton));
    Append(&steps, Refused(&noAvailable));
    // The last field goes out before the selected available one and is selected there.
    Append(&steps, Choose(kFieldsT, kSel, 2));
    Append(&steps, Choose(kFieldsT, kAvail, 0));
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kRemoveButton));
    steps.push_back(Shows(kFieldsT, kSel, "Patient ID|Modality"));
    steps.push_back(Shows(kFieldsT, kAvail, "[Study date]|Name"));
    // Nothing left selected among the fields: Remove asks for one, Down does nothing.
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kRemoveButton));
    Append(&steps, Refused(&noSelected));
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kDownButton));
    steps.push_back(Shows(kFieldsT, kSel, "Patient ID|Modality"));
    // Reset brings back what the dialog opened with.
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kResetButton));
    steps.push_back(Shows(kFieldsT, kSel, "[Patient ID]|Study date"));
    steps.push_back(Shows(kFieldsT, kAvail, "[Name]|Modality"));
    Append(&steps, Choose(kFieldsT, kSel, 1));
    steps.push_back(Press(kFieldsT, CUIDlgSortQueryFields::kUpButton));
    steps.push_back(Shows(kFieldsT, kSel, "[Study date]|Patient ID"));
    steps.push_back(Press(kFieldsT, IDOK));
    ASSERT_TRUE(Drive(kFieldsT, [&] { result = dialog.DoModal(); }, steps));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(noAvailable, "Please select a field first.");
    EXPECT_EQ(noSelected, "Please select a field first.");

    const RGR<CUIWLTagDescription> chosen = dialog.GetSelectedFields();
    EXPECT_EQ(SdFields(chosen), "00080020=Study date 00100020=Patient ID ");
    RGR<CUIWLTagDescription> own;
    view->GetQueryFields(&own);
    EXPECT_EQ(SdFields(own), "00100020=Patient ID 00080020=Study date ") << "the caller stores the choice";
    ASSERT_EQ(chosen.GetSize(), 2);
    EXPECT_NE(chosen[1], own[0]) << "new copies, not the view's own";
}

TEST_F(SortDialogsOnX, QueryFieldsOfAListNoRisOffersComeFromTheViewsRoot) {
    const ref_ptr<IUIWLView> view = StudyView({{kSdName, L"Name"}, {kSdModality, L"Modality"}}, kSdUnofferedList);
    view->SetQueryFields(SdFieldList({{kSdModality, L"Modality"}}));
    CUIDlgSortQueryFields dialog(&m_parent, view.get(), nullptr);
    ASSERT_TRUE(Drive(kFieldsT, [&] { dialog.DoModal(); },
                      {Shows(kFieldsT, CUIDlgSortQueryFields::kSelectedList, "[Modality]"),
                       Shows(kFieldsT, CUIDlgSortQueryFields::kAvailableList, "[Name]"),
                       Press(kFieldsT, CUIDlgSortQueryFields::kAddButton),
                       Shows(kFieldsT, CUIDlgSortQueryFields::kSelectedList, "[Name]|Modality"),
                       Press(kFieldsT, IDOK)}));
    EXPECT_EQ(SdFields(dialog.GetSelectedFields()), "00100010=Name 00080060=Modality ");

    // A view without the columns of its kind offers nothing; its fields come back as they were.
    const ref_ptr<IUIWLView> bare(new CSdViewWithoutColumns());
    bare->SetQueryFields(SdFieldList({{kSdModality, L"Modality"}}));
    CUIDlgSortQueryFields empty(&m_parent, bare.get(), nullptr);
    ASSERT_TRUE(Drive(kFieldsT, [&] { empty.DoModal(); },
                      {Shows(kFieldsT, CUIDlgSortQueryFields::kSelectedList, ""),
                       Shows(kFieldsT, CUIDlgSortQueryFields::kAvailableList, ""), Press(kFieldsT, IDOK)}));
    EXPECT_EQ(SdFields(empty.GetSelectedFields()), "00080060=Modality ");
}

TEST_F(SortDialogsOnX, ATypedTagGivesTheColumnItsTitle) {
    const CString patientId = NVevavAzo::GetTagDescription(NDcm::CTag(static_cast<unsigned int>(kSdPatientId)));
    const CString studyDate = NVevavAzo::GetTagDescription(NDcm::CTag(static_cast<unsigned int>(kSdStudyDate)));
    ASSERT_FALSE(patientId.IsEmpty());

    CDlgEditColumn dialog(&m_parent, 0);
    INT_PTR result = 0;
    std::string noTag;
    std::vector<Step> steps{[&] {
        EXPECT_LT(DiffersFromShot(&dialog, "sortdlg_column"), 300);
        EXPECT_NE(dialog.GetTagEdit(), nullptr);
        EXPECT_EQ(dialog.GetTagEdit()->GetDlgCtrlID(), CDlgEditColumn::kTagEdit) << "the edit took the id";
        EXPECT_EQ(NTest::WindowText(dialog.GetDlgItem(CDlgEditColumn::kTitleEdit)), "");
        return Check(kColumnT, CDlgEditColumn::kAlignLeft) == BST_CHECKED;
    }};
    // Without a tag OK is refused.
    steps.push_back(Press(kColumnT, IDOK));
    Append(&steps, Refused(&noTag));
    for (const auto& field : {std::pair<int, std::string>{1234, "0010"}, {1235, "0020"}}) {
        const int id = field.first;
        const std::string digits = field.second;
        steps.push_back([&dialog, id] { return ClickOn(dialog.GetTagEdit()->GetDlgItem(id)); });
        steps.push_back([&dialog, id] { return CWnd::GetFocus() == dialog.GetTagEdit()->GetDlgItem(id); });
        steps.push_back(Keys("type --delay 40 " + digits));
        steps.push_back([&dialog, id, digits] { return NTest::WindowText(dialog.GetTagEdit()->GetDlgItem(id)) == digits; });
    }
    steps.push_back([&] { return NTest::WindowText(dialog.GetDlgItem(CDlgEditColumn::kTitleEdit)) == patientId.ToUtf8(); });
    steps.push_back(Press(kColumnT, CDlgEditColumn::kAlignRight));
    steps.push_back(Press(kColumnT, IDOK));
    ASSERT_TRUE(Drive(kColumnT, [&] { result = dialog.DoModal(); }, steps));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(noTag, "Please enter the tag of the column.");
    EXPECT_EQ(dialog.GetTag(), kSdPatientId);
    EXPECT_EQ(dialog.GetTitle().ToUtf8(), patientId.ToUtf8());
    EXPECT_EQ(dialog.GetAlignment(), 1) << "right";

    // An existing centred column: a title of blanks is refused, the title is
    // focused and selected for typing over; trailing blanks go.
    CDlgEditColumn existing(&m_parent, kSdStudyDate, L"Date", 2, 0);
    std::string noTitle;
    CWnd* title = nullptr;
    std::vector<Step> edit{[&] {
        title = existing.GetDlgItem(CDlgEditColumn::kTitleEdit);
        EXPECT_EQ(NTest::WindowText(title), "Date");
        EXPECT_EQ(Check(kColumnT, CDlgEditColumn::kAlignCentre), BST_CHECKED);
        EXPECT_EQ(NTest::WindowText(existing.GetTagEdit()->GetDlgItem(1234)), "0008");
        return true;
    }};
    edit.push_back([&] { return ClickOn(title); });
    edit.push_back([&] { return CWnd::GetFocus() == title; });
    edit.push_back(Keys("key --delay 30 ctrl+a BackSpace"));
    edit.push_back(Keys("type --delay 40 '   '"));
    edit.push_back([&] { return NTest::WindowText(title) == "   "; });
    edit.push_back(Press(kColumnT, IDOK));
    Append(&edit, Refused(&noTitle));
    edit.push_back([&] {
        int start = -1, end = -1;
        static_cast<CEdit*>(title)->GetSel(start, end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 3);
        return CWnd::GetFocus() == title;
    });
    edit.push_back(Keys("type --delay 40 'When  '"));
    edit.push_back([&] { return NTest::WindowText(title) == "When  "; });
    edit.push_back(Press(kColumnT, IDOK));
    ASSERT_TRUE(Drive(kColumnT, [&] { result = existing.DoModal(); }, edit));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(noTitle, "Please enter a title for the column.");
    EXPECT_EQ(existing.GetTitle().ToUtf8(), "When");
    EXPECT_EQ(existing.GetTag(), kSdStudyDate);
    EXPECT_EQ(existing.GetAlignment(), 2) << "centre";

    // The button takes the title from the tag as it stands. A right-aligned
    // column whose format has the bit the rows ignore stays right-aligned.
    CDlgEditColumn again(&m_parent, kSdStudyDate, L"Date", 0x1001, 0);
    ASSERT_TRUE(Drive(kColumnT, [&] { result = again.DoModal(); },
                      {[] { return Check(kColumnT, CDlgEditColumn::kAlignRight) == BST_CHECKED; },
                       Press(kColumnT, CDlgEditColumn::kTitleFromTagButton),
                       [&] { return NTest::WindowText(again.GetDlgItem(CDlgEditColumn::kTitleEdit)) == studyDate.ToUtf8(); },
                       Press(kColumnT, IDOK)}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(again.GetTitle().ToUtf8(), studyDate.ToUtf8());
    EXPECT_EQ(again.GetAlignment(), 1) << "right";
}

} // namespace
