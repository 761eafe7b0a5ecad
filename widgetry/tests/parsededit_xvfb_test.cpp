// Parsed edits on a real X display (Xvfb): keys typed by xdotool, text
// pasted from the clipboard that xclip holds, Return in a dialog.
#include "widgetry/parsededit.h"

#include "platform/ui/dialog.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"
#include "testsupport/tempdir.h"
#include "testsupport/uipump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

void Xdotool(const std::string& args) {
    std::string output;
    ASSERT_EQ(NTest::Run("xdotool " + args + " 2>&1", &output), 0) << "xdotool " << args << ": " << output;
}

std::string Text(CWnd& wnd) {
    CString text;
    wnd.GetWindowText(text);
    return text.ToUtf8();
}

// A dialog with a default OK button that counts what reaches it.
class CProbeDialog : public CDialog {
public:
    int oks = 0;
    std::vector<std::pair<int, int>> notes; // (control id, notification)

    void OnOK() override { ++oks; }
    void OnCancel() override {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam && HIWORD(wParam) != BN_CLICKED) notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
};

class ParsedEditOnX : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool xclip >/dev/null"), 0)
            << "xdotool and xclip are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        NUi::SetBeepListener([this](UINT) { ++m_beeps; });
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.rect = CRect(0, 0, 300, 200);
        t.caption = L"Parsed edits";
        t.items.push_back(
            {WC_BUTTON, IDOK, L"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, CRect(240, 180, 290, 194)});
        ASSERT_TRUE(m_dialog.CreateIndirect(t, nullptr));
        m_dialog.MoveWindow(100, 100, 700, 500);
        m_dialog.ShowWindow(SW_SHOW);
        std::string id;
        ASSERT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^Parsed edits$' 2>/dev/null", &id) == 0 &&
                   !id.empty();
        })) << "the dialog was never mapped";
        Xdotool("windowfocus --sync " + id.substr(0, id.find('\n')));
    }
    void TearDown() override {
        NUi::SetBeepListener(nullptr);
        m_edits.clear();
        m_dialog.DestroyWindow();
        Pump([] { return false; }, 0.1);
        NUi::RemoveQtBackend();
    }

    bool Pump(const std::function<bool()>& done, double seconds = 10) { return NTest::PumpUntil(m_app, done, seconds); }

    // A created parsed edit in the dialog, on a row of its own.
    CUIParsedEdit& Add(const CString& format, bool* formatOk = nullptr) {
        auto edit = std::make_unique<CUIParsedEdit>();
        const int row = static_cast<int>(m_edits.size());
        const BOOL ok = edit->Create(kEditStyle, CRect(10, 10 + 34 * row, 300, 38 + 34 * row), format, &m_dialog,
                                     static_cast<UINT>(1000 + row));
        if (formatOk) *formatOk = ok != FALSE;
        EXPECT_TRUE(IsWindow(edit->m_hWnd));
        m_edits.push_back(std::move(edit));
        return *m_edits.back();
    }
    // Types into the edit, clicked into first, and gives the toolkit a moment to read the events.
    void Type(CWnd& edit, const std::string& xdotoolArgs) {
        if (CWnd::GetFocus() != &edit) {
            // As the user does: a click into the field.
            CRect r;
            edit.GetWindowRect(&r);
            Xdotool("mousemove " + std::to_string(r.left + 5) + " " + std::to_string(r.CenterPoint().y) + " click 1");
            ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == &edit; })) << "the field never got the keyboard";
        }
        Pump([] { return false; }, 0.05);
        Xdotool(xdotoolArgs);
        // xdotool has returned once the X server holds the events; the toolkit then reads them.
        Pump([] { return false; }, 0.3);
    }
    bool WaitRaw(CWnd& edit, const std::string& expected) {
        return Pump([&] { return RawText(edit) == expected; }, 5);
    }
    static std::string RawText(CWnd& edit) {
        // As the control reads itself: the window's text before any trimming.
        std::wstring buffer(256, L'\0');
        const auto n = edit.DefWindowProc(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(n));
        return CString(buffer).ToUtf8();
    }
    void Clipboard(const std::string& text) {
        ASSERT_EQ(NTest::Run("printf '%s' '" + text + "' | xclip -selection clipboard >/dev/null 2>&1"), 0);
    }

    CWinApp m_app{L"Parsed edits on X"};
    CProbeDialog m_dialog;
    std::vector<std::unique_ptr<CUIParsedEdit>> m_edits;
    int m_beeps = 0;
};

TEST_F(ParsedEditOnX, TypedCharactersFollowTheMask) {
    struct Case {
        const wchar_t* format;
        const char* keys; // xdotool's arguments
        const char* text;
        int beeps;
    };
    // Each ends with an accepted character, so that the refused ones have come when the text is complete.
    const Case cases[] = {
        {L"UA0-9A-F", "type --delay 30 ag1", "A1", 0}, // case mapped, g refused silently
        {L"BUA0-9A-F", "type --delay 30 ag1", "A1", 1}, // the same, with a beep
        {L"A~xy", "type --delay 30 axyb", "ab", 0}, // everything but x and y
        {L"A", "type --delay 30 x~-", "x~-", 0}, // no character rule at all
        {L"A\\-\\~", "type --delay 30 a-~b-", "-~-", 0}, // escaped dash and tilde are members
        {L"LA", "type --delay 30 AbC", "abc", 0}, // lower case
        {L"UA0-9A-F", "key --delay 30 a 1 BackSpace 2", "A2", 0}, // control keys whatever the mask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.format).ToUtf8());
        CUIParsedEdit& edit = Add(c.format);
        const int before = m_beeps;
        Type(edit, c.keys);
        EXPECT_TRUE(WaitRaw(edit, c.text)) << "shows " << RawText(edit);
        EXPECT_EQ(m_beeps - before, c.beeps);
    }
}

TEST_F(ParsedEditOnX, PastedTextEntersWholeOrNotAtAll) {
    CUIParsedEdit& edit = Add(L"UA0-9A-F");
    Clipboard("1f");
    Type(edit, "key ctrl+v");
    EXPECT_TRUE(WaitRaw(edit, "1F")) << "shows " << RawText(edit);
    Clipboard("1g");
    Type(edit, "key ctrl+v");
    EXPECT_EQ(RawText(edit), "1F");
    EXPECT_EQ(m_beeps, 0);
    // A beeping mask beeps once for the whole refused paste.
    CUIParsedEdit& beeping = Add(L"BUA0-9A-F");
    Type(beeping, "key ctrl+v");
    EXPECT_EQ(RawText(beeping), "");
    EXPECT_EQ(m_beeps, 1);
}

TEST_F(ParsedEditOnX, LengthLimitAndTrimmingComeFromTheFormat) {
    CUIParsedEdit& created = Add(L"TM5A");
    Type(created, "type --delay 30 ' ab  cdef'");
    EXPECT_TRUE(WaitRaw(created, " ab  ")) << "shows " << RawText(created);
    EXPECT_EQ(Text(created), "ab");
    EXPECT_EQ(created.GetWindowTextLength(), 2);
    wchar_t small[2] = {};
    EXPECT_EQ(created.SendMessage(WM_GETTEXT, 2, reinterpret_cast<LPARAM>(small)), 1);
    EXPECT_EQ(std::wstring(small), L"a");

    // Given to the constructor, the length has no window to go to.
    m_edits.push_back(std::make_unique<CUIParsedEdit>(CString(L"TM5A")));
    CUIParsedEdit& constructed = *m_edits.back();
    ASSERT_TRUE(constructed.CEdit::Create(kEditStyle, CRect(10, 200, 300, 228), &m_dialog, 1100));
    Type(constructed, "type --delay 30 abcdefg");
    EXPECT_TRUE(WaitRaw(constructed, "abcdefg")) << "shows " << RawText(constructed);

    bool ok = true;
    Add(L"A\\", &ok);
    EXPECT_FALSE(ok) << "a lone backslash opening the characters is an error";
}

TEST_F(ParsedEditOnX, ReturnCommitsTheFieldInsteadOfPressingTheDefaultButton) {
    CUIParsedEdit& commits = Add(L"RA0-9");
    Type(commits, "type --delay 30 12x");
    ASSERT_TRUE(WaitRaw(commits, "12"));
    m_dialog.notes.clear();
    Type(commits, "key Return");
    EXPECT_EQ(m_dialog.oks, 0);
    const std::vector<std::pair<int, int>> leftAndBack = {{1000, EN_KILLFOCUS}, {1000, EN_SETFOCUS}};
    EXPECT_EQ(m_dialog.notes, leftAndBack);
    EXPECT_EQ(CWnd::GetFocus(), &commits);
    EXPECT_EQ(RawText(commits), "12");

    // Without R the dialog takes Return as its default button.
    CUIParsedEdit& plain = Add(L"A0-9");
    Type(plain, "key Return");
    EXPECT_EQ(m_dialog.oks, 1);
}

} // namespace
