// The command result dialog on a real X display (Xvfb): one row per result
// item that carries a message, read from files pydicom wrote with the
// message in (3109,1011); columns that only widen; OK and the list anchored
// when the window is resized with xdotool; the dialog as the screen shows
// it; and a failed RIS command whose items failed, which shows it once for
// the two controls of its controller instead of a message box.
#include "xvfb_fixture.h"

#include "queuegrid/dialogs/dlgresult.h"

#include "orderlink/listctrl/riscmd.h"
#include "platform/ui/cursorpos.h"
#include "platform/ui/dc.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "testsupport/tempdir.h"
#include "testsupport/compiledlocale.h"

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The message, then the patient and study each item belongs to.
struct SResultRow {
    std::string message, name, date, description;
    bool operator==(const SResultRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SResultRow& row) {
    return out << "{" << row.message << " | " << row.name << " | " << row.date << " | " << row.description << "}";
}

CListCtrl* ResultList(CWnd* dialog) { return static_cast<CListCtrl*>(dialog->GetDlgItem(CUIDlgResult::kItemList)); }

std::vector<SResultRow> ResultRows(CWnd* dialog) {
    std::vector<SResultRow> rows;
    CListCtrl* list = ResultList(dialog);
    for (int i = 0; i < list->GetItemCount(); ++i)
        rows.push_back({list->GetItemText(i, 0).ToUtf8(), list->GetItemText(i, 1).ToUtf8(),
                        list->GetItemText(i, 2).ToUtf8(), list->GetItemText(i, 3).ToUtf8()});
    return rows;
}

std::vector<std::string> ResultTitles(CWnd* dialog) {
    std::vector<std::string> titles;
    CListCtrl* list = ResultList(dialog);
    for (int i = 0; i < 4; ++i) {
        wchar_t text[256] = {};
        LVCOLUMNW column;
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 256;
        titles.push_back(list->GetColumn(i, &column) ? CString(text).ToUtf8() : "?");
    }
    return titles;
}

// What the rule gives a column for the text: its width in the list's font and 12.
int ResultTextWidth(CWnd* dialog, const CString& text) {
    CClientDC dc(ResultList(dialog));
    return static_cast<int>(dc.GetTextExtent(text).cx) + CUIDlgResult::kColumnMargin;
}

CRect ResultClientPlace(CWnd* dialog, int id) {
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
    return r;
}

// A shown result dialog, if any.
CUIDlgResult* ShownResultDialog() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) == CUIDlgResult::kTemplate)
            return dynamic_cast<CUIDlgResult*>(w);
    return nullptr;
}

// A RIS command that reports on the items it was given and fails with an error.
class CReportingCmd : public CRCmd {
public:
    struct SItem {
        std::shared_ptr<NDcm::CSet> set;
        bool success;
    };
    CReportingCmd(IRisListCtrl* ctrl, std::vector<SItem> items, CString error)
        : CRCmd(ctrl, std::make_unique<CRCmdState>(0, INFINITE_TICK, CString(L"Lock studies"), 0, 0)),
          m_items(std::move(items)), m_error(std::move(error)) {}
    std::atomic<bool> m_ended{false};

protected:
    bool DoExecute() override {
        {
            auto lock = LockState();
            for (const SItem& item : m_items) GetStateEx()->GetItems()->Add(*item.set, item.success);
            GetState()->SetError(m_error);
        }
        m_ended = true;
        return false;
    }

private:
    std::vector<SItem> m_items;
    CString m_error;
};

class ResultDialogOnX : public NTest::CQueueGridOnXTest {
protected:
    static void SetUpTestSuite() {
        NTest::CQueueGridOnXTest::SetUpTestSuite();
        // Copies of the worklist's files whose data sets carry a result
        // message in the private block a RIS command writes it to.
        s_messages = std::make_unique<NTest::CTempDir>();
        const std::string script = *s_messages / "messages.py";
        NTest::WriteFile(
            script, "import sys, pydicom\n"
                    "src, out = sys.argv[1], sys.argv[2]\n"
                    "for name, message in (('ct', 'Locked by another reader'),\n"
                    "                      ('xa', 'The study was archived while the lock was requested'),\n"
                    "                      ('mr', 'Report already signed')):\n"
                    "    ds = pydicom.dcmread(src + '/' + name + '.dcm')\n"
                    "    block = ds.private_block(0x3109, 'LUMIVUE_3109_10', create=True)\n"
                    "    block.add_new(0x11, 'LO', message)\n"
                    "    ds.save_as(out + '/' + name + '-message.dcm', write_like_original=False)\n"
                    "# Another creator holds block 10: the message goes to block 11.\n"
                    "ds = pydicom.dcmread(src + '/ct.dcm')\n"
                    "ds.add_new(0x31090010, 'LO', 'SOMEONE ELSE')\n"
                    "ds.add_new(0x31091011, 'LO', 'Not a message')\n"
                    "ds.private_block(0x3109, 'LUMIVUE_3109_10', create=True).add_new(0x11, 'LO', 'Held in block 11')\n"
                    "ds.save_as(out + '/ct-block11-message.dcm', write_like_original=False)\n");
        ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) + " '" + script + "' '" + s_sets + "' '" +
                             s_messages->Path() + "' 2>&1"),
                  0);
    }
    static void TearDownTestSuite() {
        s_messages.reset();
        NTest::CQueueGridOnXTest::TearDownTestSuite();
    }
    void SetUp() override {
        // Dates show in the user's locale, read from the environment at every use.
        m_env.Set("LC_ALL", "en_US.UTF-8");
        NTest::CQueueGridOnXTest::SetUp();
        ASSERT_EQ(NTest::Run("xdotool mousemove 1275 1020 2>&1"), 0);
    }
    // The data set of a worklist file, or of a copy that carries a message ("ct-message.dcm").
    static std::shared_ptr<NDcm::CSet> ReadSet(const std::string& file) {
        auto set = std::make_shared<NDcm::CSet>();
        NDcm::CStrm strm(NDcm::CStrm::modeRead);
        NDcm::PART10INFO info;
        const std::string path =
            (file.find("-message") != std::string::npos ? s_messages->Path() : s_sets) + "/" + file;
        const bool read = strm.Open(CString::FromUtf8(path)) && strm.ReadPart10Header(&info, nullptr) &&
                          strm.ReadSet(set.get(), 0xFFFFFFFF);
        EXPECT_TRUE(read) << path;
        return set;
    }

    static Step ClickOk(CWnd& dialog) {
        return [&dialog] {
            CRect r;
            dialog.GetDlgItem(IDOK)->GetWindowRect(&r);
            const CPoint c = r.CenterPoint();
            // A synchronous move to where the pointer already is waits for a motion that never comes.
            POINT at{};
            if (::GetCursorPos(&at) && at.x == c.x && at.y == c.y) return Xdo("click 1");
            return Xdo("mousemove --sync " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
        };
    }

    // The user's locale for the test, put back after it.
    NTest::CScopedEnv m_env;
    inline static std::unique_ptr<NTest::CTempDir> s_messages;
};

TEST_F(ResultDialogOnX, ShowsOneRowPerItemWithAMessageAndItsPatientAndStudy) {
    const ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
    // Without a message an item has nothing to report; the rows after it keep their own values.
    items->Add(*ReadSet("mr.dcm"), false);
    items->Add(*ReadSet("ct-message.dcm"), false);
    // The message as commands add it: beside the set, kept in the copy only.
    items->Add(*ReadSet("xa.dcm"), L"Study not found on the archive", false);
    // A set without Study Description: an empty cell.
    items->Add(*ReadSet("mr-message.dcm"), true);
    items->Add(*ReadSet("ct.dcm"), true);

    CUIDlgResult dialog(&m_parent, L"2 of 4 studies could not be locked.", L"Lock studies", false);
    dialog.SetItems(items.get());
    std::vector<SResultRow> rows;
    std::vector<std::string> titles;
    std::string caption, message;
    DWORD extended = 0;
    const INT_PTR result = Run(dialog, {[&] {
                                            rows = ResultRows(&dialog);
                                            titles = ResultTitles(&dialog);
                                            caption = NTest::WindowText(&dialog);
                                            message = NTest::WindowText(dialog.GetDlgItem(CUIDlgResult::kMessageText));
                                            extended = ResultList(&dialog)->GetExtendedStyle();
                                            return true;
                                        },
                                        ClickOk(dialog)});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, "Lock studies");
    EXPECT_EQ(message, "2 of 4 studies could not be locked.");
    EXPECT_EQ(titles, (std::vector<std::string>{"Access Answer", "Patient's Name", "Study Date", "Study Description"}));
    EXPECT_EQ(rows, (std::vector<SResultRow>{
                        {"Locked by another reader", "CompressedSamples, CT1", "1/19/04", "e+1"},
                        {"Study not found on the archive", "ROE, JANE", "1/19/04", "e+1"},
                        {"Report already signed", "DOE, JOHN", "8/26/04", ""},
                    }));
    EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
    // The dialog reads the items and leaves them to its caller as they were.
    EXPECT_EQ(items->GetSize(), 5);
    EXPECT_FALSE(items->IsUIHandled());
}

TEST_F(ResultDialogOnX, TagDisplayTextReadsTheTagNormalisedAgainstTheSecondSet) {
    const std::shared_ptr<NDcm::CSet> message = ReadSet("ct-message.dcm");
    // Block 10 of group 3109 belongs to another creator, the message's block is 11.
    const std::shared_ptr<NDcm::CSet> block11 = ReadSet("ct-block11-message.dcm");
    const std::shared_ptr<NDcm::CSet> plain = ReadSet("ct.dcm");
    struct SCase {
        const char* what;
        const NDcm::CSet* set;
        unsigned long tag;
        const NDcm::CSet* second;
        const char* expected;
    };
    const SCase cases[] = {
        {"a person name as the user reads it", message.get(), 0x00100010, nullptr, "CompressedSamples, CT1"},
        {"a date in the user's locale", message.get(), 0x00080020, nullptr, "1/19/04"},
        {"a tag the set lacks", message.get(), 0x00321060, nullptr, ""},
        {"the message", message.get(), 0x31091011, nullptr, "Locked by another reader"},
        {"the message from the set's own block", block11.get(), 0x31091011, nullptr, "Held in block 11"},
        {"a public tag is left as it is", message.get(), 0x00100010, block11.get(), "CompressedSamples, CT1"},
        {"block 11 of the second set names the message", message.get(), 0x31091111, block11.get(),
         "Locked by another reader"},
        {"block 10 of the second set is another creator's", message.get(), 0x31091011, block11.get(), ""},
        {"the second set has no such block", message.get(), 0x31091111, plain.get(), ""},
    };
    for (const SCase& c : cases) EXPECT_EQ(GetTagDisplayText(c.tag, *c.set, c.second).ToUtf8(), c.expected) << c.what;
}

TEST_F(ResultDialogOnX, ColumnsOnlyWidenToTheirWidestTextAndTitle) {
    const CString longMessage = L"The study could not be locked because another reader opened it a moment ago";
    struct SCase {
        const char* what;
        std::vector<const wchar_t*> messages;
        // The text that decides the width of the message column; null: its title.
        const wchar_t* widest;
    };
    const SCase cases[] = {
        {"no items", {}, nullptr},
        {"only items without a message", {L"", L""}, nullptr},
        {"a long message, then shorter ones", {longMessage, L"Locked", L"Not found"}, longMessage},
        {"a short message, then a long one", {L"Locked", longMessage}, longMessage},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
        for (const wchar_t* m : c.messages) {
            const std::shared_ptr<NDcm::CSet> set = ReadSet("mr.dcm");
            if (*m) set->InsertValue(NDcm::CTag(0x3109, 0x1011), CString(m));
            items->Add(*set, false);
        }
        CUIDlgResult dialog(&m_parent, L"Some studies could not be locked.", L"Lock studies", false);
        if (!c.messages.empty()) dialog.SetItems(items.get());
        std::vector<int> widths, titleWidths;
        int widestWidth = 0;
        int rowCount = -1;
        ASSERT_EQ(Run(dialog, {[&] {
                                   CListCtrl* list = ResultList(&dialog);
                                   rowCount = list->GetItemCount();
                                   const std::vector<std::string> titles = ResultTitles(&dialog);
                                   for (int i = 0; i < 4; ++i) {
                                       widths.push_back(list->GetColumnWidth(i));
                                       titleWidths.push_back(ResultTextWidth(
                                           &dialog, CString::FromUtf8(titles[static_cast<std::size_t>(i)])));
                                   }
                                   if (c.widest) widestWidth = ResultTextWidth(&dialog, c.widest);
                                   return true;
                               },
                               ClickOk(dialog)}),
                  IDOK);
        const int withText = c.widest ? static_cast<int>(c.messages.size()) : 0;
        EXPECT_EQ(rowCount, withText);
        ASSERT_EQ(widths.size(), 4u);
        EXPECT_EQ(widths[0], c.widest ? widestWidth : titleWidths[0]);
        if (c.widest) {
            EXPECT_GT(widestWidth, titleWidths[0]);
        }
        if (withText == 0) {
            // Nothing shown: every column is as wide as its title and the margin.
            EXPECT_EQ(widths, titleWidths);
        }
    }
}

TEST_F(ResultDialogOnX, ResizingKeepsOkAtTheBottomRightAndStretchesTheList) {
    const ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
    items->Add(*ReadSet("ct-message.dcm"), false);
    CUIDlgResult dialog(&m_parent, L"A study could not be locked.", L"Resize the result", false);
    dialog.SetItems(items.get());
    CRect client0, ok0, list0, text0;
    CRect client1, ok1, list1, text1;
    std::string windowId;
    const int grow = 160, growDown = 120;
    auto measure = [&dialog](CRect* client, CRect* ok, CRect* list, CRect* text) {
        dialog.GetClientRect(client);
        *ok = ResultClientPlace(&dialog, IDOK);
        *list = ResultClientPlace(&dialog, CUIDlgResult::kItemList);
        *text = ResultClientPlace(&dialog, CUIDlgResult::kMessageText);
    };
    ASSERT_EQ(Run(dialog, {[&] {
                               measure(&client0, &ok0, &list0, &text0);
                               std::string out;
                               if (NTest::Run("xdotool search --name '^Resize the result$' 2>&1", &out) != 0)
                                   return false;
                               windowId = out.substr(0, out.find('\n'));
                               CRect w;
                               dialog.GetWindowRect(&w);
                               return Xdo("windowsize " + windowId + " " + std::to_string(w.Width() + grow) + " " +
                                          std::to_string(w.Height() + growDown));
                           },
                           [&] {
                               CRect c;
                               dialog.GetClientRect(&c);
                               if (c.Width() != client0.Width() + grow || c.Height() != client0.Height() + growDown)
                                   return false;
                               measure(&client1, &ok1, &list1, &text1);
                               return true;
                           },
                           ClickOk(dialog)}),
              IDOK);
    // OK keeps its size and its distances to the right and bottom edges.
    EXPECT_EQ(ok1.Size(), ok0.Size());
    EXPECT_EQ(client1.right - ok1.right, client0.right - ok0.right);
    EXPECT_EQ(client1.bottom - ok1.bottom, client0.bottom - ok0.bottom);
    // The list stretches both ways from where it starts.
    EXPECT_EQ(list1.TopLeft(), list0.TopLeft());
    EXPECT_EQ(list1.Width(), list0.Width() + grow);
    EXPECT_EQ(list1.Height(), list0.Height() + growDown);
    // The message only across.
    EXPECT_EQ(text1.TopLeft(), text0.TopLeft());
    EXPECT_EQ(text1.Width(), text0.Width() + grow);
    EXPECT_EQ(text1.Height(), text0.Height());
}

TEST_F(ResultDialogOnX, AtItsDefaultSizeLooksAsCommitted) {
    const ref_ptr<CRCmdStateItems> items(new CRCmdStateItems);
    items->Add(*ReadSet("ct-message.dcm"), false);
    items->Add(*ReadSet("xa-message.dcm"), false);
    items->Add(*ReadSet("mr-message.dcm"), false);
    CUIDlgResult dialog(&m_parent, L"3 of 3 studies could not be locked.", L"Lock studies", false);
    dialog.SetItems(items.get());
    int differs = -1;
    ASSERT_EQ(Run(dialog, {[&] { return differs = DiffersFromShot(&dialog, "result_dialog"), true; }, ClickOk(dialog)}),
              IDOK);
    EXPECT_GE(differs, 0);
    EXPECT_LT(differs, 300);
}

// A failed command on a controller with two controls: the items that failed
// show in one result dialog, never in a message box; items that all
// succeeded leave the error to the message box.
TEST_F(ResultDialogOnX, AFailedCommandShowsItsFailedItemsOnceInsteadOfAMessageBox) {
    struct SCase {
        const char* what;
        std::vector<std::pair<const char*, bool>> items;
        bool dialog;
    };
    const SCase cases[] = {
        {"items failed", {{"ct-message.dcm", false}, {"mr.dcm", true}, {"xa-message.dcm", false}}, true},
        {"all items succeeded", {{"ct-message.dcm", true}}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ctrl = MakeController();
        CUIQueueGrid* first = MakeGrid(CRect(0, 0, 800, 280));
        CUIQueueGrid* second = MakeGrid(CRect(0, 290, 800, 570));
        ASSERT_TRUE(first && second && ShowList(first, ctrl.get(), NTest::kStudyListUid));
        second->SetListCtrl(ctrl.get());

        std::set<CWnd*> dialogs, boxes;
        std::vector<std::string> seen;
        std::vector<SResultRow> rows;
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            if (CUIDlgResult* shown = ShownResultDialog(); shown && dialogs.insert(shown).second) {
                seen.push_back("dialog " + NTest::WindowText(shown) + ": " +
                               NTest::WindowText(shown->GetDlgItem(CUIDlgResult::kMessageText)));
                rows = ResultRows(shown);
                // A popup belongs to the top-level window of the tree it is shown for.
                EXPECT_EQ(shown->GetParent(), &m_parent);
                shown->EndDialog(IDOK);
            }
            for (CWnd* box : ShownWith(1001)) {
                if (!boxes.insert(box).second) continue;
                seen.push_back("box " + NTest::WindowText(box) + ": " + NTest::WindowText(box->GetDlgItem(1001)));
                box->SendMessage(WM_CLOSE);
            }
        });
        m_timer.start(20);
        std::vector<CReportingCmd::SItem> items;
        for (const auto& [file, success] : c.items) items.push_back({ReadSet(file), success});
        ref_ptr<CReportingCmd> command(new CReportingCmd(ctrl.get(), std::move(items), L"Not every study was locked."));
        ASSERT_TRUE(ctrl->PostCommand(command.get()));
        ASSERT_TRUE(Pump([&] {
            return command->m_ended && !first->GetTree()->IsProcessingCommand() &&
                   !second->GetTree()->IsProcessingCommand();
        }));
        Pump([] { return false; }, 0.2);
        m_timer.stop();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);

        if (c.dialog) {
            EXPECT_EQ(seen, std::vector<std::string>{"dialog Lock studies: Not every study was locked."});
            EXPECT_EQ(rows, (std::vector<SResultRow>{
                                {"Locked by another reader", "CompressedSamples, CT1", "1/19/04", "e+1"},
                                {"The study was archived while the lock was requested", "ROE, JANE", "1/19/04", "e+1"},
                            }));
        } else {
            EXPECT_EQ(seen, std::vector<std::string>{"box Lock studies: Not every study was locked."});
        }
        // Both trees were told of the same items: marked as shown by the first.
        {
            auto lock = command->LockState();
            const auto* state = dynamic_cast<const CRCmdState*>(command->GetState());
            ASSERT_NE(state, nullptr);
            EXPECT_TRUE(state->GetItems()->IsUIHandled());
        }
        m_grids.clear();
    }
}

} // namespace
