// The query row on a real X display (Xvfb), in German and American English:
// a date typed by xdotool into the study date's filter field and Return
// issue the DICOM date with every return key of the view empty; an asterisk
// adds no key; a person name gets a trailing asterisk only while the user
// asks for it; a date that does not read is reported (the box closed by a
// click) and its field stays in editing, no query issued. A click on the
// study date's field of the full control opens it with the caret in it.
#include "xvfb_fixture.h"

#include "queuegrid/header/wlheaderctrl.h"
#include "queuegrid/header/wlheaderdata.h"
#include "platform/nls.h"
#include "testsupport/compiledlocale.h"

#include <QTimer>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kRowStudyDate = 0x00080020;
constexpr unsigned long kPatientName = 0x00100010;
constexpr unsigned long kStudyId = 0x00200010;
constexpr unsigned long kLevel = 0x00080052;

class QueryRowOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        NTest::CQueueGridOnXTest::SetUp();
        // The application key whose user layer holds "QueryPnWildcard".
        MachineKey();
        ASSERT_TRUE(Xdo("mousemove 1275 1020"));
    }
    // The locale made the user's for the rest of the test; false where its sources are missing.
    bool UseLocale(const std::string& name) { return m_locale.Use(name); }
    static std::string At(CPoint p) { return "mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " "; }
    static void SetWildcard(bool on) {
        CGKey user;
        ASSERT_TRUE(user.OpenUser(CString()));
        ASSERT_TRUE(user.SetTagBool(L"QueryPnWildcard", on));
    }
    // The header item of the column of the tag in the study header.
    static int ItemOf(IUIWLView* view, unsigned long tag) {
        const ref_ptr<CUIWLHeaderData> data = view->GetHeader(RIS_ITEM_STUDY);
        for (int i = 0; i < data->GetColumnCount(); ++i)
            if (data->GetColumn(i)->GetTag() == tag) return i + 1;
        ADD_FAILURE() << std::hex << tag << " has no column";
        return -1;
    }
    // The parent window holding the keyboard, settled.
    void FocusParentSettled() {
        ASSERT_NO_FATAL_FAILURE(FocusParent());
        Pump([] { return false; }, 0.2);
    }
    // Puts the item's filter field into editing, types the text and presses Return.
    void TypeIntoFilter(CUIWLHeader* header, int item, const std::string& text) {
        ASSERT_TRUE(header->EditFilter(item, FALSE));
        ASSERT_TRUE(Pump([&] { return header->GetEditingFilter() == item && CWnd::GetFocus() != header; }, 10))
            << "the filter field of item " << item << " never went into editing";
        // The field's old text is selected: typing replaces it.
        ASSERT_TRUE(Xdo("type --delay 40 '" + text + "'"));
        Pump([] { return false; }, 0.1);
        ASSERT_TRUE(Xdo("key Return"));
    }
    // The query issued last, once the controller is done with it, without
    // the level and the private creators the controller and the return keys add.
    std::map<unsigned long, std::string> Issued(CRRisListCtrl* ctrl, int queriesBefore) {
        EXPECT_TRUE(Pump([&] {
            return ctrl->GetQueryNumber() > queriesBefore && !ctrl->IsWorking() &&
                   !m_grids.back()->GetTree()->IsProcessingCommand();
        })) << "no query was issued";
        std::map<unsigned long, std::string> keys;
        for (const NDcm::CElement& element : ctrl->GetQuery()) {
            const unsigned long tag = element.GetTag().GetValue();
            if (tag == kLevel || ((tag >> 16) % 2 == 1 && (tag & 0xFFFF) <= 0xFF)) continue;
            keys[tag] = element.GetString().ToUtf8();
        }
        return keys;
    }

    NTest::CUserLocale m_locale;
};

TEST_F(QueryRowOnX, TypedDatesNamesAndAsterisksBecomeTheKeysOfTheIssuedQuery) {
    struct Case {
        const char* locale;
        const char* date;
        const char* badDate;
    };
    const Case cases[] = {{"de_DE", "15.03.2023", "15.15.2023"}, {"en_US", "03/15/2023", "15/15/2023"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        if (!UseLocale(c.locale)) GTEST_SKIP() << c.locale << " locale sources not installed";
        const auto ctrl = MakeController();
        CUIQueueGrid* grid = MakeGrid(CRect(0, 0, 1000, 300));
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(ShowList(grid, ctrl.get(), NTest::kStudyListUid));
        CUIWLHeader* header = grid->GetHeader()->GetShownHeader();
        ASSERT_NE(header, nullptr);
        ASSERT_EQ(header->GetKind(), RIS_ITEM_STUDY);
        FocusParentSettled();
        const ref_ptr<IUIWLView> view = grid->GetView();
        RG<unsigned long> returns;
        ASSERT_TRUE(view->GetTagItemType(&returns, RIS_ITEM_STUDY));
        std::map<unsigned long, std::string> empty;
        for (int i = 0; i < returns.GetSize(); ++i) empty[returns[i]] = "";
        const auto with = [&](std::map<unsigned long, std::string> typed) {
            typed.insert(empty.begin(), empty.end());
            return typed;
        };
        const int dateItem = ItemOf(view.get(), kRowStudyDate);
        const int nameItem = ItemOf(view.get(), kPatientName);
        ASSERT_GT(dateItem, 0);
        ASSERT_GT(nameItem, 0);
        SetWildcard(false);

        int before = ctrl->GetQueryNumber();
        TypeIntoFilter(header, dateItem, c.date);
        EXPECT_EQ(Issued(ctrl.get(), before), with({{kRowStudyDate, "20230315"}}));

        // The date field shows the issued date again and gives it once more; an asterisk adds no key.
        before = ctrl->GetQueryNumber();
        TypeIntoFilter(header, nameItem, "*");
        EXPECT_EQ(Issued(ctrl.get(), before), with({{kRowStudyDate, "20230315"}}));

        struct NameCase {
            bool wildcard;
            const char* typed;
            const char* sent;
        };
        for (const NameCase& n : {NameCase{false, "Smith", "Smith"}, NameCase{true, "Smith", "Smith*"},
                                  NameCase{true, "Sm*th*", "Sm*th*"}}) {
            SetWildcard(n.wildcard);
            before = ctrl->GetQueryNumber();
            TypeIntoFilter(header, nameItem, n.typed);
            EXPECT_EQ(Issued(ctrl.get(), before), with({{kRowStudyDate, "20230315"}, {kPatientName, n.sent}}))
                << n.typed << " " << n.wildcard;
        }

        // A date that does not read: the message names the locale's format, the
        // field stays in editing once the box is closed, and no query goes out.
        SetWildcard(false);
        CString shown;
        bool closed = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const std::vector<CWnd*> boxes = ShownWith(1001);
            CWnd* ok = boxes.empty() ? nullptr : boxes.front()->GetDlgItem(IDOK);
            if (closed || !ok || !ok->IsWindowVisible()) return;
            closed = true;
            boxes.front()->GetDlgItem(1001)->GetWindowText(shown);
            CRect r;
            ok->GetWindowRect(&r);
            // A window manager gives the box the keyboard as it maps it. Xvfb
            // has none: the keyboard could reach the box only after the click
            // had closed it, and leave the reopened field on its way there.
            std::string where;
            EXPECT_EQ(NTest::Run("xdotool " + At(r.CenterPoint()) + "getmouselocation --shell", &where), 0);
            const std::size_t at = where.find("WINDOW=");
            EXPECT_NE(at, std::string::npos) << where;
            if (at != std::string::npos) {
                EXPECT_TRUE(Xdo("windowfocus --sync " + where.substr(at + 7, where.find('\n', at) - at - 7)));
            }
            EXPECT_TRUE(Xdo("click 1"));
        });
        watch.start(50);
        before = ctrl->GetQueryNumber();
        TypeIntoFilter(header, dateItem, c.badDate);
        ASSERT_TRUE(Pump([&] { return closed && ShownWith(1001).empty(); })) << "no message box came";
        watch.stop();
        CString expected = L"The date could not be read. Enter it as ";
        expected += NPlat::GetShortDatePattern() + L", a month and year or a year.";
        EXPECT_EQ(shown.ToUtf8(), expected.ToUtf8());
        EXPECT_TRUE(Pump([&] { return header->GetEditingFilter() == dateItem; }))
            << "editing " << header->GetEditingFilter();
        Pump([] { return false; }, 0.3);
        EXPECT_EQ(ctrl->GetQueryNumber(), before);
        ASSERT_TRUE(Xdo("key Escape"));
        Pump([&] { return header->GetEditingFilter() < 0; });
        m_grids.clear();
    }
}


TEST_F(QueryRowOnX, AClickOnTheStudyDateFieldPutsTheCaretThereAndTypingIssuesTheDate) {
    if (!UseLocale("de_DE")) GTEST_SKIP() << "de_DE locale sources not installed";
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid(CRect(0, 0, 1000, 300));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(ShowList(grid, ctrl.get(), NTest::kStudyListUid));
    CUIWLHeader* header = grid->GetHeader()->GetShownHeader();
    ASSERT_NE(header, nullptr);
    FocusParentSettled();
    const ref_ptr<IUIWLView> view = grid->GetView();
    const int dateItem = ItemOf(view.get(), kRowStudyDate);
    ASSERT_GT(dateItem, 0);
    ASSERT_LT(header->GetEditingFilter(), 0);

    // The middle of the field, below the title row.
    CRect item;
    ASSERT_TRUE(header->GetItemRect(dateItem, &item));
    CPoint field(item.CenterPoint().x, header->GetTitleHeight() + header->GetTitleHeight() / 2);
    header->ClientToScreen(&field);
    ASSERT_TRUE(Xdo(At(field) + "click 1"));
    // The field opens and keeps the keyboard: nothing behind the strip takes the press as well.
    ASSERT_TRUE(Pump([&] {
        CWnd* focus = CWnd::GetFocus();
        return header->GetEditingFilter() == dateItem && focus && focus->GetParent() == header;
    }, 10)) << "editing " << header->GetEditingFilter();
    Pump([] { return false; }, 0.2);
    ASSERT_EQ(header->GetEditingFilter(), dateItem) << "the field closed again";

    RG<unsigned long> returns;
    ASSERT_TRUE(view->GetTagItemType(&returns, RIS_ITEM_STUDY));
    std::map<unsigned long, std::string> expected{{kRowStudyDate, "20230315"}};
    for (int i = 0; i < returns.GetSize(); ++i) expected.insert({returns[i], ""});
    const int before = ctrl->GetQueryNumber();
    ASSERT_TRUE(Xdo("type --delay 40 '15.03.2023'"));
    Pump([] { return false; }, 0.1);
    ASSERT_TRUE(Xdo("key Return"));
    EXPECT_EQ(Issued(ctrl.get(), before), expected);
    m_grids.clear();
}

} // namespace
