// The value-list editors over Qt's offscreen platform: entries typed and
// checked, the whole value exchanged as one text with the host.
#include "editors_fixture.h"
#include "qt_dialog_fixture.h"

#include "paneforge/framework/listdiskfree.h"
#include "paneforge/framework/listitems.h"
#include "paneforge/framework/minmaxnumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named: the unity build joins the tests' anonymous namespaces.
namespace valuelists_qt_test {

constexpr UINT kMessageBoxTemplate = 19001;

// The host: a plain dialog that counts the EN_CHANGE notifications of its children.
class CHost : public CDialog {
public:
    int changes = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam && HIWORD(wParam) == EN_CHANGE) ++changes;
        return CDialog::OnCommand(wParam, lParam);
    }
};

class ValueLists : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        CString error;
        m_bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.rect = CRect(0, 0, 300, 200);
        t.caption = L"Preferences";
        ASSERT_TRUE(m_host.CreateIndirect(t, nullptr));
        m_host.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        if (m_host.m_hWnd) m_host.DestroyWindow();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        CQtDialogTest::TearDown();
    }
    static std::string Value(CWnd* wnd) {
        wchar_t buffer[256] = {};
        const LRESULT n = wnd->SendMessage(WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(n, static_cast<LRESULT>(std::wcslen(buffer)));
        return CString(buffer).ToUtf8();
    }
    static void Click(CWnd* editor, int id) { NEditorsTest::Press(editor, id); }
    // Presses the button with the entry typed; the text of a message that showed, or "".
    std::string Press(CWnd* editor, int id, const wchar_t* typed) {
        editor->GetDlgItem(112)->SetWindowText(typed);
        std::string message;
        WhenShown([&](CDialog* box) {
            CString text;
            if (CWnd* item = box->GetDlgItem(1001)) item->GetWindowText(text);
            message = text.ToUtf8();
            box->SendMessage(WM_CLOSE);
        }, nullptr, kMessageBoxTemplate);
        Click(editor, id);
        m_timer.stop();
        return message;
    }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    CHost m_host;
};

TEST_F(ValueLists, TypedTimesAreCheckedAndStoredInTheirForm) {
    CListTimes times;
    ASSERT_TRUE(times.Create(0, CRect(10, 10, 150, 110), &m_host, 1500, TRUE));
    EXPECT_EQ(times.GetDlgCtrlID(), 1500);
    struct Case {
        const wchar_t* typed;
        bool refused;
        std::string value;
    } cases[] = {
        {L"7:5", false, "07:05"},
        {L"24:00", true, "07:05"},
        {L"10:60", true, "07:05"},
        {L"10:30 PM", true, "07:05"},
        {L"10:30x", true, "07:05"},
        {L"23:59", false, "07:05\r\n23:59"},
        // Already there: nothing happens, nothing is said.
        {L"7:05", false, "07:05\r\n23:59"},
    };
    for (const Case& c : cases) {
        const std::string message = Press(&times, 114, c.typed);
        EXPECT_EQ(!message.empty(), c.refused) << CString(c.typed).ToUtf8();
        if (c.refused) {
            EXPECT_NE(message.find(CString(c.typed).ToUtf8()), std::string::npos) << message;
        }
        EXPECT_EQ(Value(&times), c.value) << CString(c.typed).ToUtf8();
    }
    EXPECT_EQ(m_host.changes, 2) << "one change for each entry added";

    // Replacing with a text that another entry has, in another letter case too, does nothing.
    CListBox* list = static_cast<CListBox*>(times.GetDlgItem(113));
    list->SetCurSel(1);
    EXPECT_EQ(Press(&times, 116, L"07:05"), "");
    EXPECT_EQ(Value(&times), "07:05\r\n23:59");
    EXPECT_EQ(Press(&times, 116, L"6:0"), "");
    EXPECT_EQ(Value(&times), "07:05\r\n06:00");

    // A short buffer gets a truncated text, terminated.
    wchar_t small[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(times.SendMessage(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_EQ(CString(small).ToUtf8(), "07:");
    EXPECT_EQ(times.SendMessage(WM_GETTEXTLENGTH), 12);

    // Removing the last entry selects the one before it; removing the only one disables Remove.
    list->SetCurSel(1);
    Click(&times, 115);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_TRUE(times.GetDlgItem(115)->IsWindowEnabled());
    Click(&times, 115);
    EXPECT_EQ(Value(&times), "");
    EXPECT_FALSE(times.GetDlgItem(115)->IsWindowEnabled());
}

TEST_F(ValueLists, ALoadedValueIsReadQuietlyAndWithoutAddAndRemoveOnlyReplaceShows) {
    CListTimes times;
    ASSERT_TRUE(times.Create(0, CRect(10, 10, 150, 110), &m_host, 1501, FALSE));
    EXPECT_FALSE(times.GetDlgItem(114)->IsWindowVisible());
    EXPECT_FALSE(times.GetDlgItem(115)->IsWindowVisible());
    EXPECT_TRUE(times.GetDlgItem(116)->IsWindowVisible());
    times.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"8:0\r\n\r\n17:45"));
    EXPECT_EQ(Value(&times), "08:00\r\n\r\n17:45") << "the empty part is offered and taken quietly";
    EXPECT_FALSE(times.GetDlgItem(116)->IsWindowEnabled());
    // A selection picks the entry into the editor; Replace stores the edited one in its place.
    CListBox* list = static_cast<CListBox*>(times.GetDlgItem(113));
    list->SetCurSel(2);
    times.SendMessage(WM_COMMAND, MAKEWPARAM(113, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
    CString picked;
    times.GetDlgItem(112)->GetWindowText(picked);
    EXPECT_EQ(picked.ToUtf8(), "17:45");
    EXPECT_EQ(Press(&times, 116, L"18:5"), "");
    EXPECT_EQ(Value(&times), "08:00\r\n\r\n18:05");
}

TEST_F(ValueLists, MinimumAndMaximumReadBackInOrderAndSpinNoFurtherThanEachOther) {
    CMinMaxNumber pair;
    ASSERT_TRUE(pair.Create(0, CRect(10, 10, 110, 24), &m_host, 1600, 40));
    struct Case {
        const wchar_t* set;
        std::string value;
    } cases[] = {
        {L"5 9", "5 9"},
        {L"30 20", "20 20"},
        {L"7 8 x", "7 8"},
        {L"", "7 8"}, // nothing to read: the value stays
        {L"abc", "0 0"},
    };
    for (const Case& c : cases) {
        pair.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.set));
        EXPECT_EQ(Value(&pair), c.value) << CString(c.set).ToUtf8();
    }
    CString minText;
    pair.GetDlgItem(120)->GetWindowText(minText);
    EXPECT_EQ(minText.ToUtf8(), "") << "a text without numbers empties the edits";

    // Typed into the edits: the host hears of it and reads the smaller first.
    const int before = m_host.changes;
    pair.GetDlgItem(120)->SetWindowText(L"30");
    pair.GetDlgItem(126)->SetWindowText(L"20");
    EXPECT_EQ(Value(&pair), "20 20");
    EXPECT_EQ(m_host.changes, before + 2);

    // A step of the minimum's arrows stops at the maximum, one of the maximum's at the minimum.
    pair.SetPos(10, 12);
    for (int id : {124, 128}) {
        NMUPDOWN step;
        step.hdr.hwndFrom = pair.GetDlgItem(id)->m_hWnd;
        step.hdr.idFrom = static_cast<UINT_PTR>(id);
        step.hdr.code = UDN_DELTAPOS;
        step.iPos = id == 124 ? 10 : 12;
        step.iDelta = id == 124 ? 5 : -5;
        EXPECT_EQ(pair.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&step)), 0);
        EXPECT_EQ(step.iDelta, id == 124 ? 2 : -2) << id;
    }
}

TEST_F(ValueLists, DiskLimitsAreEditedInTheRowBelowAndReplacedInPlace) {
    CListDiskFree disks;
    ASSERT_TRUE(disks.Create(0, CRect(10, 10, 200, 110), &m_host, 1700));
    EXPECT_FALSE(disks.GetDlgItem(114)->IsWindowVisible());
    disks.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C: 10 90\r\nD: 5 50"));
    EXPECT_EQ(Value(&disks), "C: 10 90\r\nD: 5 50");
    CListBox* list = static_cast<CListBox*>(disks.GetDlgItem(113));
    list->SetCurSel(1);
    disks.SendMessage(WM_COMMAND, MAKEWPARAM(113, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
    CWnd* limits = disks.GetDlgItem(100);
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(Value(limits), "5 50");
    limits->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"20 80"));
    EXPECT_TRUE(disks.GetDlgItem(116)->IsWindowEnabled());
    Click(&disks, 116);
    EXPECT_EQ(Value(&disks), "C: 10 90\r\nD: 20 80");
}

} // namespace valuelists_qt_test
