// The up-down control, the number exchanges with their checks, a window
// that answers its own text messages, and the file dialog's refusal of a
// name no file may have, all without a toolkit.
#include "platform/ui/dialog.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/input.h"
#include "platform/ui/updown.h"
#include "platform/ui/winapp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class CSpinParent : public CWnd {
public:
    // Copies of the notices as the control sent them, taken before changeDeltaTo alters the step.
    std::vector<NMUPDOWN> asked;
    std::vector<int> scrolled;
    // Returned as the result of the notice: zero allows the step and any other value refuses it.
    LRESULT answer = 0;
    // Zero leaves the step as the control proposed it.
    int changeDeltaTo = 0;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) {
            auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
            asked.push_back(*nm);
            // The control reads iDelta back after the call, so writing into its structure is how a
            // parent changes the step.
            if (changeDeltaTo) nm->iDelta = changeDeltaTo;
            *result = answer;
            return TRUE;
        }
        // The new position travels in the high word, and the cast to short keeps the sign of a
        // negative one. The message still goes on to the base class.
        if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBPOSITION)
            scrolled.push_back(static_cast<short>(HIWORD(wParam)));
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

CRect RectIn(CWnd* wnd, CWnd* parent) {
    CRect r;
    wnd->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

CString TextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text;
}

TEST(UpDown, TakesThePreviousSiblingAsBuddyAndSitsInsideItsRightEdge) {
    CSpinParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CEdit edit;
    // The edit has to be created before the spin control, because automatic buddying takes the
    // sibling just before it.
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(50, 40, 150, 64), &parent, 105));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT,
                            CRect(130, 45, 152, 60), &parent, 106));
    EXPECT_EQ(spin.GetBuddy(), &edit);
    // The control keeps its width of 152 - 130 = 22, so at the buddy's right edge of 150 it starts
    // at 128. The edit then ends at 130, two pixels under the control.
    EXPECT_EQ(RectIn(&spin, &parent), CRect(128, 40, 150, 64)) << "as high as the buddy, at its right edge";
    EXPECT_EQ(RectIn(&edit, &parent), CRect(50, 40, 130, 64)) << "the borders overlap by two pixels";

    int lower = 0, upper = 0;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 100) << "a new control runs from 100 down to 0";
    EXPECT_EQ(upper, 0);
    spin.SetRange32(0, 32767);
    // SetPos answers with the position before the call, still 0 here.
    EXPECT_EQ(spin.SetPos(5), 0);
    EXPECT_EQ(TextOf(&edit), L"5") << "the buddy shows the position";

    // What the user typed is the position the arrows start from; text that is no number in the range is flagged.
    struct Case {
        const wchar_t* typed;
        int pos;
        bool error;
    } cases[] = {{L"42", 42, false},
                 {L"32767", 32767, false},
                 {L"abc", 32767, true},
                 {L"40000", 32767, true},
                 {L"", 32767, true}};
    // The order of the cases matters: text that is refused reports the last accepted position,
    // which is the 32767 left by the second case.
    for (const Case& c : cases) {
        edit.SetWindowText(c.typed);
        BOOL error = FALSE;
        EXPECT_EQ(spin.GetPos32(&error), c.pos) << CString(c.typed).ToUtf8();
        EXPECT_EQ(error != FALSE, c.error) << CString(c.typed).ToUtf8();
        // GetPos packs the position into the low word and the error flag into the high word,
        // unlike GetPos32 with its separate flag.
        EXPECT_EQ(HIWORD(static_cast<DWORD>(spin.GetPos())) != 0, c.error) << CString(c.typed).ToUtf8();
    }
    // Setting a position replaces the empty text left by the last case.
    spin.SetPos32(7);
    EXPECT_EQ(TextOf(&edit), L"7");

    CSpinButtonCtrl other;
    ASSERT_TRUE(other.Create(WS_CHILD, CRect(0, 0, 10, 10), &parent, 107));
    // SetBuddy returns the earlier buddy. This control was made without automatic buddying, so it
    // had none.
    EXPECT_EQ(other.SetBuddy(&edit), nullptr);
    EXPECT_EQ(other.GetBuddy(), &edit);
}

TEST(UpDown, AsksItsParentBeforeEachStepWhichMayRefuseOrChangeIt) {
    CSpinParent parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &parent, 120));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(80, 0, 96, 20), &parent, 124));
    spin.SetBuddy(&edit);
    spin.SetRange32(0, 10);
    spin.SetPos32(5);
    // The control is 20 high, so y 2 falls on the upper arrow and y 18 on the lower one.
    const LPARAM up = MAKELPARAM(8, 2), down = MAKELPARAM(8, 18);

    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, up);
    spin.SendMessage(WM_LBUTTONUP, 0, up);
    ASSERT_EQ(parent.asked.size(), 1u);
    EXPECT_EQ(parent.asked[0].hdr.idFrom, 124u);
    // The notice goes out before the step, so it carries the old position 5 along with the step of
    // 1.
    EXPECT_EQ(parent.asked[0].iPos, 5);
    EXPECT_EQ(parent.asked[0].iDelta, 1);
    EXPECT_EQ(spin.GetPos32(), 6);
    EXPECT_EQ(TextOf(&edit), L"6");
    // The scroll message follows the step and carries the new position, once for the one click.
    EXPECT_EQ(parent.scrolled, std::vector<int>{6});

    parent.answer = 1;
    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, down);
    EXPECT_EQ(parent.asked.back().iDelta, -1);
    // The parent is asked, but position and text stay at 6.
    EXPECT_EQ(spin.GetPos32(), 6) << "a non-zero answer refuses the step";

    parent.answer = 0;
    parent.changeDeltaTo = 30;
    spin.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, up);
    // The step from 6 by 30 would reach 36 and is cut to the upper limit 10.
    EXPECT_EQ(spin.GetPos32(), 10) << "a changed step is taken, within the range";
    EXPECT_EQ(TextOf(&edit), L"10");
}

class CBoxApp : public CWinApp {
public:
    CBoxApp() : CWinApp(L"Lumivue exchanges") {}
    std::vector<std::wstring> shown;
    // The prompt is kept instead of shown, so a refused value neither blocks the test nor needs a
    // toolkit.
    int DoMessageBox(const wchar_t* prompt, UINT, UINT) override {
        shown.emplace_back(prompt);
        return IDOK;
    }
};

// A window whose own procedure keeps its text: its value is the list it shows, joined.
class CListValue : public CWnd {
public:
    std::vector<std::wstring> entries{L"07:00", L"12:30"};

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_SETTEXT: {
            entries.clear();
            // A null pointer counts as empty text and leaves the list empty.
            std::wstring text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            for (std::size_t at = 0; at <= text.size();) {
                // Without a further line break the search gives npos, and the minimum turns that
                // into the end of the text.
                const std::size_t end = std::min(text.find(L"\r\n", at), text.size());
                // Empty lines are dropped. In "08:15\r\n\r\n20:00" the pieces start at 0, 7 and 9;
                // the one at 7 has no length, so two entries remain.
                if (end > at) entries.push_back(text.substr(at, end - at));
                at = end + 2;
            }
            return TRUE;
        }
        // The length leaves out the terminator, as WM_GETTEXTLENGTH requires.
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Joined().size());
        case WM_GETTEXT: {
            const std::wstring text = Joined();
            // A buffer of size 0 has no room even for the terminator, so nothing is written.
            if (!lParam || wParam == 0) return 0;
            // wParam counts the terminator too: a size of 6 leaves five characters of text.
            const std::size_t n = std::min<std::size_t>(wParam - 1, text.size());
            std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), text.c_str(), n);
            reinterpret_cast<wchar_t*>(lParam)[n] = L'\0';
            return static_cast<LRESULT>(n);
        }
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
    }
    std::wstring Joined() const {
        std::wstring s;
        // The break goes in front of an entry when something precedes it, so the text neither
        // starts nor ends with one.
        for (const auto& e : entries) s += (s.empty() ? L"" : L"\r\n") + e;
        return s;
    }
};

class Exchanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dialog.CreateEx(0, WC_WND, L"", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &m_dialog, 10));
    }
    // Members are destroyed in reverse order: the edit first, then its parent, and the application
    // last, so it outlives the windows.
    CBoxApp m_app;
    CWnd m_dialog;
    CEdit m_edit;
};

TEST_F(Exchanges, UnsignedAndFloatingNumbersAreRefusedUnlessTheWholeTextIsOne) {
    // The ok and whole fields describe the unsigned exchange, and whole counts only when ok is
    // true. The floating exchange accepts more texts, so floatOk is worked out separately below.
    struct Case {
        const wchar_t* text;
        bool ok;
        DWORD whole;
        double floating;
    } cases[] = {
        {L"42", true, 42, 42},
        {L" 7 ", true, 7, 7},
        {L"4294967295", true, 4294967295u, 4294967295.0},
        {L"4294967296", false, 0, 4294967296.0},
        {L"-1", false, 0, -1},
        {L"2.5", false, 0, 2.5},
        {L"1e3", false, 0, 1000},
        {L"abc", false, 0, 0},
        {L"", false, 0, 0},
        {L"12x", false, 0, 0},
        {L"nan", false, 0, 0},
        {L"inf", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string name = CString(c.text).ToUtf8();
        m_edit.SetWindowText(c.text);
        // No case yields 99, so finding it afterwards proves that a refused text did not touch the
        // variable; -5 does the same for the floating value.
        DWORD whole = 99;
        CDataExchange dx(&m_dialog, TRUE);
        DDX_Text(&dx, 10, whole);
        EXPECT_EQ(!dx.m_bFailed, c.ok) << name;
        EXPECT_EQ(whole, c.ok ? c.whole : 99u) << name << ": a refused text leaves the value";

        // 4294967296 is one above the largest DWORD, and -1, 2.5 and 1e3 are no unsigned whole
        // numbers, but all four are proper floating values. "nan" and "inf" stay refused in both
        // exchanges.
        const bool floatOk = c.ok || std::wstring(c.text) == L"4294967296" || std::wstring(c.text) == L"-1" ||
                             std::wstring(c.text) == L"2.5" || std::wstring(c.text) == L"1e3";
        double floating = -5;
        // A second exchange starts with a clear failure flag, so a refusal by the unsigned one
        // cannot be mistaken for this one's.
        CDataExchange fx(&m_dialog, TRUE);
        DDX_Text(&fx, 10, floating);
        EXPECT_EQ(!fx.m_bFailed, floatOk) << name;
        EXPECT_EQ(floating, floatOk ? c.floating : -5) << name;
    }
    EXPECT_FALSE(m_app.shown.empty()) << "each refusal tells the user";
    EXPECT_EQ(CWnd::GetFocus(), &m_edit) << "and goes to the control";

    DWORD shownWhole = 1234;
    double shownFloating = 0.1;
    // FALSE turns the exchange round: the value goes from the variable into the control.
    CDataExchange load(&m_dialog, FALSE);
    DDX_Text(&load, 10, shownWhole);
    EXPECT_EQ(TextOf(&m_edit), L"1234");
    DDX_Text(&load, 10, shownFloating);
    // 0.1 has no exact binary form, so printing too many digits would show 0.10000000000000001
    // here.
    EXPECT_EQ(TextOf(&m_edit), L"0.1");
}

TEST_F(Exchanges, BoundsAndLengthsAreCheckedOnlyWhenSaving) {
    m_app.shown.clear();
    {
        CDataExchange dx(&m_dialog, TRUE);
        // The checks receive a value but no control, so the control has to be named first for a
        // failure to know where to put the focus.
        dx.PrepareCtrl(10);
        // The limits themselves are allowed: 10 of 0 to 10, -1.5 as the lower bound, and three
        // characters of three.
        DDV_MinMaxDWord(&dx, 10, 0, 10);
        DDV_MinMaxDouble(&dx, -1.5, -1.5, 2);
        DDV_MaxChars(&dx, CString(L"abc"), 3);
        EXPECT_FALSE(dx.m_bFailed);
    }
    for (int i = 0; i < 3; ++i) {
        // Each failing check gets its own exchange, so one failure cannot hide that another went
        // unnoticed. The values lie just outside: 11, 2.01 and four characters.
        CDataExchange dx(&m_dialog, TRUE);
        dx.PrepareCtrl(10);
        if (i == 0) DDV_MinMaxDWord(&dx, 11, 0, 10);
        if (i == 1) DDV_MinMaxDouble(&dx, 2.01, -1.5, 2);
        if (i == 2) DDV_MaxChars(&dx, CString(L"abcd"), 3);
        EXPECT_TRUE(dx.m_bFailed) << i;
    }
    ASSERT_EQ(m_app.shown.size(), 3u);
    EXPECT_NE(m_app.shown[0].find(L"0 to 10"), std::wstring::npos) << CString(m_app.shown[0]).ToUtf8();

    CDataExchange load(&m_dialog, FALSE);
    CString text = L"ab";
    DDX_Text(&load, 10, text);
    // While loading, the length check sets a limit on the control that the DDX_Text call before it
    // prepared, so that call has to come first.
    DDV_MaxChars(&load, text, 3);
    EXPECT_FALSE(load.m_bFailed);
    m_edit.SetSel(2, 2);
    // "cdef" goes in after "ab", and with room for three characters only its c fits.
    m_edit.SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"cdef"));
    EXPECT_EQ(TextOf(&m_edit), L"abc") << "loading limits what the user may type";
}

TEST_F(Exchanges, TextGoesThroughTheWindowsOwnProcedureAndAShortBufferGetsATerminatedPart) {
    CListValue list;
    ASSERT_TRUE(list.Create(WC_WND, L"", WS_CHILD | WS_VISIBLE, CRect(0, 30, 100, 90), &m_dialog, 11));
    CString value;
    CDataExchange save(&m_dialog, TRUE);
    // The saved text is the joined list, which only the window's own answer to WM_GETTEXT can
    // give.
    DDX_Text(&save, 11, value);
    EXPECT_EQ(value, L"07:00\r\n12:30");
    CString next = L"08:15\r\n\r\n20:00";
    CDataExchange load(&m_dialog, FALSE);
    DDX_Text(&load, 11, next);
    EXPECT_EQ(list.entries, (std::vector<std::wstring>{L"08:15", L"20:00"}));

    // The layer's own answer for a plain window, and the window's own, cut alike.
    m_edit.SetWindowText(L"Hounsfield");
    for (CWnd* wnd : {static_cast<CWnd*>(&m_edit), static_cast<CWnd*>(&list)}) {
        wchar_t buffer[8];
        // The marks show what was written: five characters take indexes 0 to 4 and the terminator
        // 5, so index 6 must keep its mark.
        std::wmemset(buffer, L'#', 8);
        const LRESULT copied = wnd->SendMessage(WM_GETTEXT, 6, reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(copied, 5);
        EXPECT_EQ(std::wstring(buffer), wnd == &list ? L"08:15" : L"Houns");
        EXPECT_EQ(buffer[6], L'#') << "nothing beyond the buffer";
        // A size of 1 has room for the terminator alone, so no character is copied.
        EXPECT_EQ(wnd->SendMessage(WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 0);
        EXPECT_EQ(buffer[0], L'\0');
    }
}

TEST(FileDialog, ANameNoFileMayHaveEndsAtOnceWithTheReason) {
    // Windows file names may not contain < or >, so the proposed name is refused.
    CFileDialog invalid(FALSE, L"txt", L"report<1>.txt", OFN_HIDEREADONLY);
    EXPECT_EQ(invalid.DoModal(), IDCANCEL);
    // Without a toolkit every dialog here ends with IDCANCEL, so the extended error is what tells
    // a refused name from a plain cancel.
    EXPECT_EQ(CommDlgExtendedError(), FNERR_INVALIDFILENAME);
    CFileDialog plain(TRUE, nullptr, L"/data/lumivue/logs/viewer.log", 0);
    EXPECT_EQ(plain.DoModal(), IDCANCEL) << "no toolkit: cancelled";
    // The error of the dialog before this one does not linger.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(plain.GetFileName(), L"viewer.log");
    EXPECT_EQ(plain.GetFileExt(), L"log");
    // A pattern in place of the name lists the folder: no invalid name.
    CFileDialog pattern(TRUE, L"xml", L"/data/lumivue/profiles\\*.xml", OFN_HIDEREADONLY);
    EXPECT_EQ(pattern.DoModal(), IDCANCEL) << "no toolkit: cancelled";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The pattern is cut off after the last separator, a backslash here although the rest of the
    // path uses slashes, and the folder keeps that separator.
    EXPECT_EQ(pattern.GetPathName(), L"/data/lumivue/profiles\\");
}

} // namespace
