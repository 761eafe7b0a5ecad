// The small dialogs over Qt's offscreen platform: the text entry refuses a
// text that no character set can hold (message 14046, the text selected)
// and takes an empty one; the script editor marks the character of the
// real JScript engine's fault, and accepts an empty script without making
// an engine; a wait dialog closed from a worker thread goes with its
// object; a click on a hyperlink hands its link to the opener.
#include "bundle_fixture.h"
#include "qt_dialog_fixture.h"

#include "paneforge/framework/dlginputtext.h"
#include "paneforge/framework/dlgscriptedit.h"
#include "paneforge/framework/hyperlink.h"
#include "paneforge/framework/uiwaitdlg.h"
#include "macrohost/eval.h"
#include "macrohost/scripterror.h"
#include "platform/scripting.h"
#include "platform/ui/dlgtemplate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The visible message box (its text is control 1001), or null.
CWnd* ShownMessageBox() {
    // Any visible top-level window with a child 1001 counts as the box, and the first one found is
    // returned. A dialog tested here must therefore have no control 1001 of its own, or the steps
    // would read and close that dialog instead.
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001)) return w;
    return nullptr;
}

std::string TextOf(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// What an engine reports of a fault at a place of the script.
class CFaultAt : public IActiveScriptError {
public:
    // Line and column both count from 0, as the cases of the script editor test do.
    CFaultAt(ULONG line, LONG column) : m_line(line), m_column(column) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is constant because the object lives on the stack of DoParse: no Release may
    // delete it, and no AddRef can keep it alive after that function returns.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetExceptionInfo(EXCEPINFO* info) override {
        // A BSTR made by SysAllocString belongs to the caller, who frees it under the COM rules
        // for EXCEPINFO. The other fields stay as the caller set them.
        info->bstrDescription = SysAllocString(L"Expected ';'");
        return S_OK;
    }
    HRESULT GetSourcePosition(DWORD* context, ULONG* line, LONG* column) override {
        *context = 0;
        *line = m_line;
        *column = m_column;
        return S_OK;
    }
    // No source line is offered, so the error has to be described from the description and the
    // position alone.
    HRESULT GetSourceLineText(BSTR* line) override {
        *line = nullptr;
        return E_FAIL;
    }

private:
    ULONG m_line;
    LONG m_column;
};

// An editor whose engine finds a fault at a given place, or the real engine's.
class CFaultEditor : public CUIDlgScriptEdit {
public:
    CFaultEditor(const CString& script, int line, int column)
        : CUIDlgScriptEdit(nullptr, script), m_line(line), m_column(column) {}

protected:
    bool DoParse(const CString& script, ref_ptr<COstrelScriptError>* error) override {
        // A negative line is the switch to the real parser. The column is ignored then, and the
        // engine comes from the factory the test has set.
        if (m_line < 0) return CUIDlgScriptEdit::DoParse(script, error);
        // The fault has to last only for the Init call below. The error object made from it is
        // what goes out to the editor, together with false for a script that did not parse.
        CFaultAt fault(static_cast<ULONG>(m_line), m_column);
        *error = new COstrelScriptError;
        (*error)->Init(&fault, false);
        return false;
    }

private:
    int m_line, m_column;
};

class SmallDialogs : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        m_bundle = std::make_unique<NTest::CPaneForgeBundle>();
        ASSERT_TRUE(m_bundle->IsLoaded());
    }
    void TearDown() override {
        // Factory and opener are static and outlive a test, while the lambdas given to them refer
        // to local variables of the test body. Without this reset a later dialog or link could
        // call into a stack frame that is gone.
        CUIDlgScriptEdit::SetEvaluatorFactory(nullptr);
        CUIHyperLink::SetOpener(nullptr);
        m_bundle.reset();
        CQtDialogTest::TearDown();
    }
    // The command is handled before this returns, so it suits only a button whose handler opens no
    // message box. With a box the call would hang inside the step that is meant to go on and
    // answer it.
    static void Press(CWnd* dialog, int id) {
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
    }
    // Later, from the dialog's loop: a step must return before a message
    // box it opens can be answered by the next one.
    static void PressLater(CWnd* dialog, int id) {
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
    }

    // A step: OK of the dialog of the template, once it shows.
    static std::function<bool()> PressOkOf(UINT templateId, CWnd** shown = nullptr) {
        // The lambda runs long after this function has returned, so it copies its captures. The
        // variable behind shown belongs to the caller and must last until DoModal ends. False
        // means that the dialog is not up yet.
        return [templateId, shown] {
            CWnd* dialog = NTest::ShownDialog(templateId);
            if (!dialog) return false;
            if (shown) *shown = dialog;
            PressLater(dialog, IDOK);
            return true;
        };
    }
    // A step: the shown message box's text and caption read, the box closed.
    static std::function<bool()> ReadAndCloseBox(std::string* text, std::string* caption) {
        return [text, caption] {
            CWnd* box = ShownMessageBox();
            if (!box) return false;
            *text = TextOf(box->GetDlgItem(1001));
            *caption = TextOf(box);
            // Both texts are read first, since the box and its control 1001 may be gone once the
            // close has been handled.
            box->SendMessage(WM_CLOSE);
            return true;
        };
    }

    std::unique_ptr<NTest::CPaneForgeBundle> m_bundle;
};

TEST_F(SmallDialogs, TheTextEntryRefusesWhatNoCharacterSetHoldsAndTakesAnEmptyText) {
    // The emoji lies outside the Basic Multilingual Plane. The text before it is plain ASCII, so
    // it alone causes the refusal.
    const CString refused = CString::FromUtf8("Stenosis \U0001F600");
    ASSERT_FALSE(CUIDlgInputText::IsStorable(refused)) << "no character set holds the emoji";
    // Plain ASCII, German with umlauts and sharp s, and Chinese each fit some character set, so
    // the check must not refuse everything beyond ASCII.
    for (const char* text : {"Stenosis", "Fraktur, Größe 3 mm", "狭窄"})
        EXPECT_TRUE(CUIDlgInputText::IsStorable(CString::FromUtf8(text))) << text;

    CUIDlgInputText dialog(L"first", L"Annotation text", nullptr);
    std::string title, boxText, boxCaption;
    int selStart = -1, selEnd = -1;
    bool focused = false;
    CWnd* shown = nullptr;
    // The steps are set before DoModal because that call blocks until the last step has closed the
    // dialog. They share the local variables by reference: the first step finds the dialog and the
    // third one uses the same pointer.
    Steps({[&] {
               shown = NTest::ShownDialog(10367);
               if (!shown) return false;
               title = TextOf(shown);
               shown->GetDlgItem(10368)->SetWindowText(refused);
               PressLater(shown, IDOK); // the message box runs inside
               return true;
           },
           ReadAndCloseBox(&boxText, &boxCaption),
           [&] {
               // While the box is up the handler of the first OK is still running. Selection and
               // focus are what that handler leaves behind, so they are read only after the box
               // has gone.
               if (ShownMessageBox()) return false;
               static_cast<CEdit*>(shown->GetDlgItem(10368))->GetSel(selStart, selEnd);
               focused = CWnd::GetFocus() == shown->GetDlgItem(10368);
               shown->GetDlgItem(10368)->SetWindowText(L"");
               // Pressing directly is enough here: an empty text is accepted, so no box opens and
               // the dialog ends with IDOK.
               Press(shown, IDOK);
               return true;
           }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(title, "Annotation text");
    EXPECT_EQ(boxText, "The text contains characters that cannot be stored with the image.");
    EXPECT_EQ(boxCaption, "The text contains characters that cannot be stored with the image.");
    EXPECT_TRUE(focused);
    EXPECT_EQ(selStart, 0);
    // The length is asked of the string and not written as a number, because the emoji may take
    // one or two units depending on the width of a character.
    EXPECT_EQ(selEnd, refused.GetLength()) << "all the text is selected";
    EXPECT_EQ(dialog.GetText(), L"");
}

TEST_F(SmallDialogs, TheScriptEditorSelectsTheFaultyCharacterAndStartsNoEngineForAnEmptyScript) {
    // Counts the calls of the factory, which is how the test can tell whether a script reached a
    // real engine.
    int engines = 0;
    CUIDlgScriptEdit::SetEvaluatorFactory([&engines] {
        ++engines;
        return ref_ptr<COstrelScriptEval>(new COstrelScriptEval);
    });
    const struct {
        const wchar_t* script;
        bool realEngine;
        int line, column; // where the fault is reported, from 0
    } cases[] = {
        {L"var a = 1;\nvar b = 2;\nvar c = 3 4;", false, 2, 4},
        {L"var a = 1;\r\nvar b = 2;\r\nvar c = 3 4;", false, 2, 4},
        {L"var a = 1;\nvar b = 2;\nvar c = 3 4;", false, 0, 0},
        // JScript itself reports the line and the first column.
        {L"var a = 1;\nvar b = 2;\nvar @c = 3;", true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.script).ToUtf8());
        // For the real engine the line and column of the case are only what the test expects; the
        // editor gets -1 and has to find the fault itself.
        CFaultEditor dialog(c.script, c.realEngine ? -1 : c.line, c.column);
        std::string boxCaption, boxText;
        int selStart = -1, selEnd = -1;
        CWnd* shown = nullptr;
        Steps({PressOkOf(10641, &shown), ReadAndCloseBox(&boxText, &boxCaption),
               [&] {
                   if (ShownMessageBox()) return false;
                   static_cast<CEdit*>(shown->GetDlgItem(1171))->GetSel(selStart, selEnd);
                   // A script with a fault never leaves by OK, so only Cancel can end DoModal
                   // here.
                   Press(shown, IDCANCEL);
                   return true;
               }});
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "a faulty script keeps the dialog open";
        EXPECT_EQ(boxCaption, "Script Error");
        EXPECT_NE(boxText.find("in line " + std::to_string(c.line + 1) + ", column " + std::to_string(c.column + 1)),
                  std::string::npos)
            << boxText;
        // The position is computed apart from the dialog and checked against the character found
        // there, so the selection is compared with a value that has itself been tested.
        const int at = CUIDlgScriptEdit::ErrorPosition(c.script, c.line, c.column);
        EXPECT_EQ(CString(c.script).Mid(at, 1), c.line == 2 ? CString(c.column == 4 ? L"c" : L"v") : CString(L"v"));
        EXPECT_EQ(selStart, at);
        EXPECT_EQ(selEnd, at + 1) << "one character";
    }
    // The third line starts at index 6, after two lines of two characters and a line feed each,
    // and 6 + 4 = 10.
    EXPECT_EQ(CUIDlgScriptEdit::ErrorPosition(L"ab\ncd\nefghij", 2, 4), 10) << "the fifth of the third line";
    // The three made-up faults are answered in CFaultEditor without asking the factory, so only
    // the fourth case adds to the count.
    EXPECT_EQ(engines, 1) << "the real engine's case";

    CUIDlgScriptEdit empty(nullptr, L"");
    Steps({PressOkOf(10641)});
    EXPECT_EQ(empty.DoModal(), IDOK);
    EXPECT_EQ(engines, 1) << "an empty script starts no engine";

    // The script uses a name it does not declare, and OK must still accept it and hand the text
    // back unchanged.
    CUIDlgScriptEdit good(nullptr, L"var a = dcmsetStudy ? 1 : 2;");
    Steps({PressOkOf(10641)});
    EXPECT_EQ(good.DoModal(), IDOK);
    EXPECT_EQ(good.GetScript(), L"var a = dcmsetStudy ? 1 : 2;");
}

TEST_F(SmallDialogs, AWaitDialogClosedFromAWorkerGoesWithItsObject) {
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.rect = CRect(0, 0, 300, 200);
    t.caption = L"Owner";
    CDialog owner;
    // The owner is modeless, so no dialog loop runs in this test and posted messages wait until
    // the loop below takes them.
    ASSERT_TRUE(owner.CreateIndirect(t, nullptr));
    auto* wait = new CUIWaitDlg(nullptr); // deletes itself
    ASSERT_NE(wait->Create(&owner, true), 0);
    // The handle is copied while the object still exists. After the close the pointer is dead, and
    // only the handle can be asked whether the window has gone.
    const HWND window = wait->m_hWnd;
    EXPECT_TRUE(wait->GetDlgItem(151)->IsWindowVisible());
    EXPECT_FALSE(wait->GetDlgItem(155)->IsWindowVisible());
    Press(wait, IDCANCEL);
    EXPECT_TRUE(wait->IsCanceled());
    EXPECT_FALSE(wait->GetDlgItem(IDCANCEL)->IsWindowEnabled()) << "pressed once";
    EXPECT_TRUE(::IsWindow(window)) << "Cancel leaves closing to the worker";
    std::thread worker([wait] {
        while (!wait->IsCanceled()) std::this_thread::yield();
        wait->Destroy();
    });
    // This thread handles no messages while it waits. The join can end only because Destroy posts
    // the close; a sent message would wait for this thread and neither would go on.
    worker.join();
    // The posted close, on this thread (generous for a loaded machine).
    for (int i = 0; i < 3000 && ::IsWindow(window); ++i) {
        // Pumping only when a message is waiting keeps the loop from blocking, so it can give up:
        // 3000 rounds of 10 ms are about 30 seconds when nothing arrives.
        if (m_app.PeekAppMessage())
            m_app.PumpMessage();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(::IsWindow(window)); // ASan sees the object deleted once
    owner.DestroyWindow();
}

TEST_F(SmallDialogs, AClickOnAHyperlinkAsksTheOpenerForItsLink) {
    std::vector<std::string> opened;
    // The opener only records the link and reports success, so the click starts no program on the
    // machine running the test.
    CUIHyperLink::SetOpener([&opened](const CString& url) {
        opened.push_back(url.ToUtf8());
        return true;
    });
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.rect = CRect(0, 0, 300, 100);
    t.caption = L"About";
    CDialog owner;
    ASSERT_TRUE(owner.CreateIndirect(t, nullptr));
    CUIHyperLink link;
    // The control starts with an empty text, so the address read back below can only have come
    // from SetURL.
    ASSERT_TRUE(link.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &owner, 300));
    link.SetURL(L"https://www.example.org/help?topic=cine");
    std::string shown = TextOf(&link);
    // The point lies inside the control, which is 190 by 20. Both messages are sent, not posted,
    // so the opener has been called before the list is compared.
    link.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    link.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Comparing the whole list also shows that one click asks the opener exactly once.
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.org/help?topic=cine"});
    EXPECT_EQ(shown, "https://www.example.org/help?topic=cine");
    EXPECT_FALSE(CUIHyperLink::OpenWithDesktop(L"--help")) << "never an option of the opener";
    owner.DestroyWindow();
}

} // namespace
