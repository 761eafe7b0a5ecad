// The query row's and the query dialog's editors without a display: the date
// and time range conversions, the editor the factory picks for a tag and the
// keys each editor gives, and the keys the query row issues to the list
// controller.
#include "control_fixture.h"

#include "basecraft/strutil.h"
#include "paneforge/framework/uiutils.h"
#include "platform/nls.h"
#include "platform/oledatetime.h"
#include "platform/ui/headerctrl.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"
#include "queuegrid/header/wlqueryctrl.h"
#include "queuegrid/header/wlqueryctrlkinds.h"
#include "tagstream/element.h"
#include "tagstream/set.h"
#include "tagwidgets/translator.h"
#include "testsupport/compiledlocale.h"

#include <QTimer>

#include <map>
#include <memory>
#include <string>

namespace {

// Tests climb in three stages: free conversion functions of NWLQuery, single editors made by
// CreateQueryCtrl and filled through their child controls, and a header row whose query is read
// back from the list controller. QueryEditors sets up the locale, the user's settings and the
// message box answerer, and QueryRow builds on it for the row. Text mostly goes in as the user
// would see or type it and is compared as UTF-8 in its DICOM form. Work that goes on after a call
// returns is awaited with Pump before results are read.
std::string U8(const CString& s) { return s.ToUtf8(); }

// Answers every message box that shows with OK and keeps its text, so that a
// rejected entry cannot hold a test up.
class CMessageBoxAnswerer {
public:
    // The timer fires from the event loop every 20 ms, also from the nested loop of a modal box. A
    // window counts as a message box when it is visible and has a child 1001, whose text is kept.
    CMessageBoxAnswerer() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                CWnd* text = w->IsWindowVisible() ? w->GetDlgItem(1001) : nullptr;
                if (!text) continue;
                CString shown;
                text->GetWindowText(shown);
                m_texts.push_back(shown.ToUtf8());
                // Posted, not sent, so the box handles its OK after this loop over the top level
                // windows is through.
                w->PostMessage(WM_COMMAND, IDOK);
            }
        });
        m_timer.start(20);
    }
    // Each call gives only the texts collected since the one before, because std::exchange leaves
    // an empty list behind.
    std::vector<std::string> Take() { return std::exchange(m_texts, {}); }

private:
    // The connection captures this and ends with the timer. QTimer cannot be copied, so this class
    // cannot either, and the captured pointer stays valid.
    QTimer m_timer;
    std::vector<std::string> m_texts;
};

// Each end is widened by itself: the start to the first day of its year or month, the end to the
// last. So 202302 to 2023 gives 20230201-20231231, and 2023 without a range gives both ends,
// 20230101-20231231.
TEST(QueryValues, DatesWidenYearsAndMonthsToTheirFirstAndLastDays) {
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        bool range;
        const wchar_t* value;
    };
    // An open end leaves its side of the dash empty, as in -20240229 and 20230315-, but two empty
    // ends give no dash even with the range flag set. %TODAY passes through unchanged.
    const Case cases[] = {
        {L"2023", L"", false, L"20230101-20231231"},
        {L"202402", L"", false, L"20240201-20240229"}, // leap year
        {L"202302", L"", false, L"20230201-20230228"},
        {L"200002", L"", false, L"20000201-20000229"}, // divisible by 400
        {L"190002", L"", false, L"19000201-19000228"}, // a century without the 29th
        {L"202304", L"", false, L"20230401-20230430"},
        {L"202312", L"", false, L"20231201-20231231"},
        {L"20230315", L"", false, L"20230315"},
        {L"%TODAY", L"", false, L"%TODAY"},
        {L"", L"", false, L""},
        {L"", L"", true, L""},
        {L"2023", L"202402", true, L"20230101-20240229"},
        {L"202302", L"2023", true, L"20230201-20231231"},
        {L"", L"202402", true, L"-20240229"},
        {L"20230315", L"", true, L"20230315-"},
        {L"20230315", L"20230320", true, L"20230315-20230320"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(NWLQuery::MakeDateValue(c.from, c.to, c.range)), U8(c.value))
            << U8(c.from) << " " << U8(c.to) << " range " << c.range;
    // A month outside the year has no last day.
    EXPECT_EQ(U8(NWLQuery::GetMonthEnd(L"202300")), "");
    EXPECT_EQ(U8(NWLQuery::GetMonthEnd(L"202313")), "");
}

using QueryLocaleValues = NTest::CCompiledLocale;

// Only the round trip through SplitDateRange and GetDateDicom is compared, so no display format is
// written down here. A stored 2023 must come back as 2023: widening to a range is left to
// MakeDateValue.
TEST_F(QueryLocaleValues, StoredDateRangesShowInTheLocaleAndReadBackToTheSameDates) {
  for (const char* locale : {"en_US", "de_DE"}) {
    // GTEST_SKIP leaves the whole test, so without en_US the German round is not run either.
    if (!Use(locale)) GTEST_SKIP() << locale << " locale sources not installed";
    SCOPED_TRACE(locale);
    struct Case {
        const wchar_t* value;
        bool range;
        const wchar_t* from; // DICOM form of what shows, read back
        const wchar_t* to;
    };
    const Case cases[] = {
        {L"20230315", false, L"20230315", L""},
        {L" 20230315 - 20230320 ", true, L"20230315", L"20230320"},
        {L"-20240229", true, L"", L"20240229"},
        {L"2023", false, L"2023", L""},
    };
    const CString separator = NPlat::GetDateSeparator();
    for (const Case& c : cases) {
        CString from, to;
        // Starts as the opposite of the expected flag, so a call that leaves it untouched fails
        // the check.
        bool range = !c.range;
        NWLQuery::SplitDateRange(c.value, &from, &to, &range);
        EXPECT_EQ(range, c.range) << U8(c.value);
        CString fromDicom, toDicom;
        // An empty text must convert with success too and stay empty, as for the missing start of
        // -20240229.
        EXPECT_TRUE(NLVUilUtils::GetDateDicom(separator.Str().c_str(), &from, &fromDicom)) << U8(from);
        EXPECT_TRUE(NLVUilUtils::GetDateDicom(separator.Str().c_str(), &to, &toDicom)) << U8(to);
        EXPECT_EQ(U8(fromDicom), U8(c.from)) << U8(c.value);
        EXPECT_EQ(U8(toDicom), U8(c.to)) << U8(c.value);
    }
    // What is no date stays as it is.
    CString from, to;
    bool range = false;
    NWLQuery::SplitDateRange(L"%TODAY", &from, &to, &range);
    EXPECT_EQ(U8(from), "%TODAY");
  }
}

TEST(QueryValues, TimesShowAsHoursMinutesAndSecondsMidnightEmpty) {
    struct Case {
        const wchar_t* value;
        const char* from;
        const char* to;
        bool range;
    };
    // The stored precision decides what shows: 1430 gives 14:30, 143015 gives 14:30:15, and a lone
    // hour 14 is filled up to 14:00. Midnight shows empty, so -000000 is a range with two empty
    // ends. Hour 25 gives a fixed text in place of a time.
    const Case cases[] = {
        {L"000000", "", "", false},
        {L"1430", "14:30", "", false},
        {L"143015", "14:30:15", "", false},
        {L"14", "14:00", "", false},
        {L"250000", "Invalid DateTime", "", false},
        {L"080000 - 1200", "08:00:00", "12:00", true},
        {L"-000000", "", "", true},
        {L"", "", "", false},
    };
    for (const Case& c : cases) {
        CString from, to;
        bool range = !c.range;
        NWLQuery::SplitTimeRange(c.value, &from, &to, &range);
        EXPECT_EQ(U8(from), c.from) << U8(c.value);
        EXPECT_EQ(U8(to), c.to) << U8(c.value);
        EXPECT_EQ(range, c.range) << U8(c.value);
    }
    // Times are joined as they stand, without widening. With the range flag off the second time is
    // dropped, so 0800 and 1200 give 0800.
    EXPECT_EQ(U8(NWLQuery::MakeTimeValue(L"0800", L"1200", true)), "0800-1200");
    EXPECT_EQ(U8(NWLQuery::MakeTimeValue(L"0800", L"1200", false)), "0800");
    EXPECT_EQ(U8(NWLQuery::MakeTimeValue(L"", L"", true)), "");
    EXPECT_EQ(U8(NWLQuery::MakeTimeValue(L"", L"1200", true)), "-1200");
}

constexpr NDcm::CTag kStudyDate(0x00080020);
constexpr NDcm::CTag kStudyTime(0x00080030);
// The editor for this tag depends on the translations a test has added: with codes such as NORTH
// it is a code list.
constexpr NDcm::CTag kInstitution(0x00080080);
constexpr NDcm::CTag kStudyDescription(0x00081030);
constexpr NDcm::CTag kPatientName(0x00100010);
constexpr NDcm::CTag kPatientSex(0x00100040);
constexpr NDcm::CTag kStudyId(0x00200010);

// All editors share one parent and one m_extent. The factory places each new editor at the
// extent's lower edge and enlarges it, so the order of the Make calls is the order on screen.
class QueryEditors : public NTest::CQueueGridTest {
protected:
    void SetUp() override {
        NTest::CQueueGridTest::SetUp();
        // A skip returns from SetUp here and leaves m_answerer null, which the reset in TearDown
        // allows.
        if (!m_locale.Use("en_US")) GTEST_SKIP() << "en_US locale sources not installed";
        // The application key whose user layer holds the user's query settings.
        MachineKey();
        m_answerer = std::make_unique<CMessageBoxAnswerer>();
    }
    // Editors are children of m_parent, so they must go while the base fixture still holds it.
    void TearDown() override {
        m_editors.clear();
        m_answerer.reset();
        NTest::CQueueGridTest::TearDown();
    }
    // m_editors owns the editor. The returned pointer stays valid until TearDown even when the
    // vector grows, since only the unique_ptr moves.
    CUIWLQueryCtrl* Make(NDcm::CTag tag, const wchar_t* caption = L"Field") {
        m_editors.emplace_back(CreateQueryCtrl(&m_parent, &m_extent, tag, caption));
        return m_editors.back().get();
    }
    static CString ValueOf(CUIWLQueryCtrl* editor) {
        std::unique_ptr<NDcm::CElement> element(editor->GetElement());
        EXPECT_EQ(element->GetTag(), editor->GetTag());
        return element->GetString();
    }
    // The ASSERT returns from this function only, so with a missing control the calling test goes
    // on.
    static void Type(CUIWLQueryCtrl* editor, int id, const CString& text) {
        CWnd* control = editor->GetDlgItem(id);
        ASSERT_NE(control, nullptr) << id;
        control->SetWindowText(text);
    }

    CSize m_extent{0, 0};
    std::vector<std::unique_ptr<CUIWLQueryCtrl>> m_editors;
    NTest::CUserLocale m_locale;
    std::unique_ptr<CMessageBoxAnswerer> m_answerer;
};

TEST_F(QueryEditors, EachTagGetsTheEditorOfItsKindStackedBelowTheOthers) {
    // Translations do not turn a date or the sex into a code list.
    NVevavAzo::AddTranslation(kStudyDate, L"20230101", L"New year");
    NVevavAzo::AddTranslation(kPatientSex, L"O", L"Other");
    NVevavAzo::AddTranslation(kInstitution, L"NORTH", L"North hospital");
    NVevavAzo::AddTranslation(kInstitution, L"All", L"Every hospital");
    NVevavAzo::AddTranslation(kInstitution, L"SOUTH", L"South hospital");
    // A table that holds nothing but All, None and Unknown makes no code list, so this tag keeps
    // its plain text editor.
    NVevavAzo::AddTranslation(kStudyDescription, L"All", L"Everything");
    NVevavAzo::AddTranslation(kStudyDescription, L"None", L"Nothing");
    NVevavAzo::AddTranslation(kStudyDescription, L"Unknown", L"Not known");
    struct Case {
        NDcm::CTag tag;
        const char* kind;
    };
    const Case cases[] = {
        {kStudyDate, "date"},         {kStudyTime, "time"},         {kPatientName, "person name"},
        {kPatientSex, "sex"},         {kInstitution, "code list"},     {kStudyDescription, "text"},
        {kStudyId, "text"},
    };
    int bottom = 0;
    for (const Case& c : cases) {
        CUIWLQueryCtrl* editor = Make(c.tag, L"A caption");
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->GetSafeHwnd(), nullptr) << c.kind;
        // An editor of none of the five classes below counts as text, so the text cases prove only
        // that no special editor was made.
        std::string kind = "text";
        if (dynamic_cast<CUIWLQueryCtrlDate*>(editor))
            kind = "date";
        else if (dynamic_cast<CUIWLQueryCtrlTime*>(editor))
            kind = "time";
        else if (dynamic_cast<CUIWLQueryCtrlPN*>(editor))
            kind = "person name";
        else if (dynamic_cast<CUIWLQueryCtrlSex*>(editor))
            kind = "sex";
        else if (dynamic_cast<CUIWLQueryCtrlCS*>(editor))
            kind = "code list";
        EXPECT_EQ(kind, c.kind) << std::hex << c.tag.GetValue();
        // Each editor starts where the ones before it end; the extent covers them all.
        CRect place;
        editor->GetWindowRect(&place);
        m_parent.ScreenToClient(&place);
        EXPECT_EQ(place.top, bottom) << c.kind;
        bottom = place.bottom;
        EXPECT_GE(m_extent.cx, place.Width());
    }
    EXPECT_EQ(m_extent.cy, bottom);
    // The code list offers the display texts but the "All" one.
    auto* codes = dynamic_cast<CUIWLQueryCtrlCS*>(m_editors[4].get());
    // Index 4 is the institution, the fifth of the cases above, so reordering them changes what is
    // looked at here.
    ASSERT_NE(codes, nullptr);
    std::vector<std::string> offered;
    for (int i = 0; i < codes->GetComboBox().GetCount(); ++i) {
        CString text;
        codes->GetComboBox().GetLBText(i, text);
        offered.push_back(U8(text));
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"North hospital", "South hospital"}));
    // The label names the field.
    CString label;
    m_editors[0]->GetDlgItem(1101)->GetWindowText(label);
    EXPECT_EQ(U8(label), "A caption:");
}

TEST_F(QueryEditors, EditorsGiveTheDicomFormOfWhatWasEntered) {
    NVevavAzo::AddTranslation(kInstitution, L"NORTH", L"North hospital");
    const CString dateSeparator = NPlat::GetDateSeparator();
    const CString march15 = NGStrUtil::GetFormattedDate(COleDateTime(2023, 3, 15, 0, 0, 0), 1024, 0);

    CUIWLQueryCtrl* date = Make(kStudyDate);
    struct DateCase {
        CString from;
        bool range;
        CString to;
        const char* value;
    };
    // Ends widen separately under the range box: 2023 becomes 20230101 and the second month of
    // 2024 becomes 20240229. The typed texts use the locale's own separator and date format, so
    // they read back under it.
    const DateCase dates[] = {
        {L"2023", false, L"", "20230101-20231231"},
        {L"2" + dateSeparator + L"2024", false, L"", "20240201-20240229"},
        {march15, false, L"", "20230315"},
        {L"2023", true, L"2" + dateSeparator + L"2024", "20230101-20240229"},
        {L"", true, L"", ""},
        {L"", false, L"", ""},
    };
    for (const DateCase& c : dates) {
        // All three controls are set in each round, because one editor serves every case and keeps
        // the input of the last.
        Type(date, 584, c.from);
        date->CheckDlgButton(1078, c.range ? BST_CHECKED : BST_UNCHECKED);
        Type(date, 1079, c.to);
        EXPECT_EQ(U8(ValueOf(date)), c.value) << U8(c.from) << " " << U8(c.to);
    }
    // A stored value shows again and gives itself back.
    NDcm::CValue stored(NDcm::EVR_DA);
    stored.Set(CString(L"20230315-20230320"));
    // The last case left the range box unchecked, so SetValue has to check it by itself.
    date->SetValue(&stored);
    EXPECT_TRUE(date->IsDlgButtonChecked(1078));
    EXPECT_EQ(U8(ValueOf(date)), "20230315-20230320");
    // A date that does not read is reported and leaves the value as it was.
    m_answerer->Take();
    // There is no month 15, whichever of day and month comes first.
    Type(date, 584, L"15.15.2023");
    EXPECT_EQ(U8(ValueOf(date)), "20230315-20230320");
    // The box is answered by the timer, so the event loop has to run until its text turns up. Take
    // also empties the list, which the check after the time editor relies on.
    ASSERT_TRUE(Pump([&] { return !m_answerer->Take().empty(); }));
    // Clear has to forget the stored range as well as the field texts, since the failed read just
    // fell back on that range.
    date->Clear();
    EXPECT_EQ(U8(ValueOf(date)), "");

    CUIWLQueryCtrl* time = Make(kStudyTime);
    const auto timeText = [](int hour, int minute, bool seconds) {
        return NGStrUtil::GetFormattedTime(COleDateTime(2000, 1, 1, hour, minute, 0), 1024,
                                           seconds ? 0 : TIME_NOSECONDS);
    };
    Type(time, 1193, timeText(14, 30, false));
    EXPECT_EQ(U8(ValueOf(time)), "1430");
    time->CheckDlgButton(1194, BST_CHECKED);
    Type(time, 1193, timeText(8, 0, true));
    Type(time, 1195, timeText(12, 0, false));
    // Each end keeps the precision it was typed with: eight o'clock with seconds gives 080000,
    // noon without them gives 1200.
    EXPECT_EQ(U8(ValueOf(time)), "080000-1200");
    EXPECT_EQ(m_answerer->Take(), std::vector<std::string>());

    auto* sex = dynamic_cast<CUIWLQueryCtrlSex*>(Make(kPatientSex));
    ASSERT_NE(sex, nullptr);
    struct SexCase {
        const wchar_t* stored;
        int index;
        const char* value;
    };
    // Case does not matter on the way in, but the value comes back in upper case: f selects index
    // 2 and gives F. O is neither sex, so it must undo the M before it, select index 0 and give an
    // empty value.
    for (const SexCase& c : {SexCase{L"f", 2, "F"}, SexCase{L"M", 1, "M"}, SexCase{L"O", 0, ""}}) {
        NDcm::CValue value(NDcm::EVR_CS);
        value.Set(CString(c.stored));
        sex->SetValue(&value);
        EXPECT_EQ(sex->GetRadioIndex(), c.index) << U8(c.stored);
        EXPECT_EQ(U8(ValueOf(sex)), c.value) << U8(c.stored);
    }

    CUIWLQueryCtrl* code = Make(kInstitution);
    Type(code, 1099, L"North hospital");
    EXPECT_EQ(U8(ValueOf(code)), "NORTH");
    CUIWLQueryCtrl* text = Make(kStudyId);
    Type(text, 1099, L"S 12");
    EXPECT_EQ(U8(ValueOf(text)), "S 12");

    // The person-name editor gives the name as typed, its wildcard is the dialog's.
    CGKey user;
    ASSERT_TRUE(user.OpenUser(CString()));
    // Switched on so that a wildcard added by the editor itself would show up as Smith^J*.
    user.SetTagBool(L"QueryPnWildcard", true);
    CUIWLQueryCtrl* name = Make(kPatientName);
    Type(name, 1110, L"Smith^J");
    EXPECT_EQ(U8(ValueOf(name)), "Smith^J");
}

TEST_F(QueryEditors, PersonNamesGetAWildcardOnlyWhileTheUserAsks) {
    CGKey user;
    ASSERT_TRUE(user.OpenUser(CString()));
    struct Case {
        bool flag;
        const wchar_t* typed;
        const char* sent;
    };
    // The asterisk is added only where the name does not already end in one: S*th becomes S*th*,
    // but Smith* is not doubled. An empty name stays empty even with the flag on.
    const Case cases[] = {
        {false, L"Smith", "Smith"}, {true, L"Smith", "Smith*"}, {true, L"Smith*", "Smith*"},
        {true, L"S*th", "S*th*"},   {true, L"", ""},
    };
    for (const Case& c : cases) {
        user.SetTagBool(L"QueryPnWildcard", c.flag);
        EXPECT_EQ(U8(NWLQuery::ApplyPersonNameWildcard(c.typed)), c.sent) << c.flag << " " << U8(c.typed);
    }
}

// The query row of a study list: what typed filter fields send to the list controller.
class QueryRow : public QueryEditors {
protected:
    // The header item of the column of the tag; the column is added when the view has none.
    static int ItemOf(CUIWLHeader* header, IUIWLView* view, unsigned long tag) {
        const ref_ptr<CUIWLHeaderData> data = view->GetHeader(RIS_ITEM_STUDY);
        for (int i = 0; i < data->GetColumnCount(); ++i)
            if (data->GetColumn(i)->GetTag() == tag) return i + 1;
        data->InsertColumn(data->GetColumnCount(), ref_ptr<CUIWLColumn>(new CUIWLColumn(tag, L"Added", 80, 0)));
        header->Rebuild();
        // Header items count from 1 and columns from 0. With three columns the added one gets
        // index 3 and item 4, which is the new column count.
        return data->GetColumnCount();
    }
    static void Fill(CUIWLHeader* header, int item, const CString& text) {
        // The filter takes a pointer to writable text, so the text is copied into a buffer that
        // lives until SetItem has returned.
        std::wstring buffer = text.Str();
        HD_TEXTFILTERW filter;
        filter.pszText = buffer.data();
        filter.cchTextMax = 64;
        HDITEMW data;
        data.mask = HDI_FILTER;
        data.type = HDFT_ISSTRING;
        data.pvFilter = &filter;
        ASSERT_TRUE(header->SetItem(item, &data));
    }
    // The private creators that private return keys bring along.
    static void EraseCreators(std::map<unsigned long, std::string>* keys) {
        // Creators have an odd group and an element up to 0x00FF: 0x00090010 goes, while
        // 0x00091001 and 0x00080020 stay. erase gives the next iterator, so the loop head must not
        // advance it.
        for (auto it = keys->begin(); it != keys->end();)
            it = (it->first >> 16) % 2 == 1 && (it->first & 0xFFFF) <= 0xFF ? keys->erase(it) : std::next(it);
    }
    // Runs the row and gives the query the controller received once it is done.
    std::map<unsigned long, std::string> Run(CUIWLHeader* header, CRRisListCtrl* ctrl) {
        header->SendMessage(WM_USER + 1);
        // Both the controller and the tree must be idle. The tree is that of the grid made last,
        // so a test with several grids would wait for that one only.
        EXPECT_TRUE(Pump([&] { return !ctrl->IsWorking() && !m_grids.back()->GetTree()->IsProcessingCommand(); }));
        std::map<unsigned long, std::string> keys;
        for (const NDcm::CElement& element : ctrl->GetQuery()) keys[element.GetTag().GetValue()] = U8(element.GetString());
        return keys;
    }
};

TEST_F(QueryRow, TypedFieldsBecomeKeysBesideTheViewsEmptyReturnKeys) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    CUIWLHeader* header = grid->GetHeader()->GetShownHeader();
    ASSERT_NE(header, nullptr);
    const ref_ptr<IUIWLView> view = grid->GetView();
    const int dateItem = ItemOf(header, view.get(), kStudyDate.GetValue());
    const int nameItem = ItemOf(header, view.get(), kPatientName.GetValue());
    const int idItem = ItemOf(header, view.get(), kStudyId.GetValue());
    RG<unsigned long> returns;
    ASSERT_TRUE(view->GetTagItemType(&returns, RIS_ITEM_STUDY));
    ASSERT_GT(returns.GetSize(), 0);
    CGKey user;
    ASSERT_TRUE(user.OpenUser(CString()));

    const CString march15 = NGStrUtil::GetFormattedDate(COleDateTime(2023, 3, 15, 0, 0, 0), 1024, 0);
    struct Case {
        const char* what;
        bool wildcard;
        CString date, name, id;
        std::map<unsigned long, std::string> sent; // beside the empty return keys
    };
    // Unlike the date editor, the row sends a year as typed, 2023 and not 20230101-20231231. A
    // lone asterisk is dropped before the name wildcard could matter.
    const Case cases[] = {
        {"a date", false, march15, L"", L"", {{kStudyDate.GetValue(), "20230315"}}},
        {"a year", false, L"2023", L"", L"", {{kStudyDate.GetValue(), "2023"}}},
        {"an asterisk adds no key", false, L"", L"", L"*", {}},
        {"an asterisk adds no name key, wildcard or not", true, L"", L"*", L"", {}},
        {"a name as typed", false, L"", L"Smith", L"", {{kPatientName.GetValue(), "Smith"}}},
        {"a name with the wildcard", true, L"", L"Smith", L"S1",
         {{kPatientName.GetValue(), "Smith*"}, {kStudyId.GetValue(), "S1"}}},
        {"a name ending in one", true, L"", L"Smith*", L"", {{kPatientName.GetValue(), "Smith*"}}},
    };
    for (const Case& c : cases) {
        user.SetTagBool(L"QueryPnWildcard", c.wildcard);
        // All three fields are written in each round, so that nothing typed for the case before
        // remains.
        Fill(header, dateItem, c.date);
        Fill(header, nameItem, c.name);
        Fill(header, idItem, c.id);
        std::map<unsigned long, std::string> sent = Run(header, ctrl.get());
        sent.erase(0x00080052); // the level the controller adds
        EraseCreators(&sent);
        std::map<unsigned long, std::string> expected = c.sent;
        // emplace leaves an existing key alone, so a typed value wins over the empty return key of
        // the same tag.
        for (int i = 0; i < returns.GetSize(); ++i) expected.emplace(returns[i], "");
        EXPECT_EQ(sent, expected) << c.what;
    }

    // A view that allows no query of its own issues its initial one whatever was typed.
    NDcm::CSet initial;
    initial.InsertValue(kStudyId, L"FIXED");
    view->SetInitialQuery(initial);
    view->SetQueryAllowed(false);
    Fill(header, idItem, L"typed");
    std::map<unsigned long, std::string> sent = Run(header, ctrl.get());
    EXPECT_EQ(sent[kStudyId.GetValue()], "FIXED");
    // Counted before the next line, whose operator[] would itself add an empty entry for a missing
    // name.
    EXPECT_EQ(sent.count(kPatientName.GetValue()), 1u);
    EXPECT_EQ(sent[kPatientName.GetValue()], "");

    // The reset button runs the initial query too.
    view->SetQueryAllowed(true);
    initial.RemoveAll();
    initial.InsertValue(kStudyId, L"RESET");
    view->SetInitialQuery(initial);
    // The ID field was last filled with another text, so RESET shows that the initial query was
    // sent and not the row's.
    header->SendMessage(WM_COMMAND, CUIWLHeader::kResetQueryId);
    EXPECT_TRUE(Pump([&] { return !ctrl->IsWorking() && !grid->GetTree()->IsProcessingCommand(); }));
    EXPECT_EQ(U8(ctrl->GetQuery().GetString(kStudyId)), "RESET");
}

} // namespace
