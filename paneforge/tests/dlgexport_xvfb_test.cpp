// The export dialog on a real X display (Xvfb), driven by xdotool while it
// runs modal: double clicks move entries between the lists, an existing
// file is asked about first, and the generator gets the keys in the
// selected list's order.
#include "paneforge/framework/dlgexport.h"

#include "modal_xvfb_fixture.h"
#include "testsupport/tempdir.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kExportTemplate = 10008;
constexpr UINT kMessageBoxTemplate = 19001;

// The module's window that opens the dialog and writes the file.
class CGeneratorOwner : public CDialog, public CExportFileGenerator {
public:
    // The arguments of one call, copied as UTF-8 so that they can be compared after the dialog has
    // ended.
    struct SCall {
        std::vector<std::string> keys;
        std::string file, separator;
    };
    std::vector<SCall> calls;

    bool GenerateFile(const RG<CString>& keys, const CString& fileName, const CString& separator) override {
        SCall call{{}, fileName.ToUtf8(), separator.ToUtf8()};
        for (int i = 0; i < keys.GetSize(); ++i) call.keys.push_back(keys[i].ToUtf8());
        calls.push_back(call);
        return true;
    }
};

// Finds a visible top-level window by its "ID" property, which holds the template's number in
// place of a pointer. Returns null when there is none; the steps below use that both to wait for a
// window and to wait until one has gone.
CWnd* Shown(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == templateId) return w;
    }
    return nullptr;
}

using NEditorsTest::Entries;

// A count of 2 makes a double click, with 80 ms between the presses of button 1. The error output
// is merged into out so that a failure shows what xdotool said.
void ClickAt(const CPoint& at, int count) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click --repeat " +
                             std::to_string(count) + " --delay 80 1 2>&1",
                         &out),
              0)
        << out;
}

// The first entry of a list box, on the screen.
CPoint FirstEntry(CWnd* dialog, int listId) {
    CRect r;
    dialog->GetDlgItem(listId)->GetWindowRect(&r);
    // An offset from the list's top left corner, since its centre could lie below the last entry.
    // After each move this hits whichever entry is then on top.
    return CPoint(r.left + 30, r.top + 8);
}

CPoint Centre(CWnd* dialog, int id) {
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    return r.CenterPoint();
}

class ExportOnX : public NTest::CModalOnX {
protected:
    void SetUp() override {
        CModalOnX::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so it has to be
        // checked here before windows are created.
        if (HasFatalFailure()) return;
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.rect = CRect(0, 0, 200, 100);
        t.caption = L"Export owner";
        ASSERT_TRUE(m_owner.CreateIndirect(t, nullptr));
        m_owner.MoveWindow(50, 50, 300, 200);
        m_owner.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The timer stops first, so that it cannot fire while the owner is being destroyed.
        m_timer.stop();
        if (m_owner.m_hWnd) m_owner.DestroyWindow();
        CModalOnX::TearDown();
    }

    // A stalled dialog is cancelled so that the test ends.
    INT_PTR RunModal(CUIDlgExport& dialog, std::vector<SModalStep> steps) {
        // The last lambda handles a stall. It answers the message box before it cancels the export
        // dialog, because the box runs on top of that dialog. The messages are posted, so the
        // handler returns before they are dealt with.
        return RunModalSteps([&] { return dialog.DoModal(); }, std::move(steps), [] {
            if (CWnd* box = Shown(kMessageBoxTemplate)) box->PostMessage(WM_COMMAND, IDNO);
            if (CWnd* d = Shown(kExportTemplate)) d->PostMessage(WM_COMMAND, IDCANCEL);
        });
    }

    CGeneratorOwner m_owner;
};

TEST_F(ExportOnX, DoubleClicksMoveEntriesAnExistingFileIsAskedAboutAndKeysGoInListOrder) {
    NTest::CTempDir dir;
    const std::string file = dir / "export.txt";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // dialog looks for it.
    std::ofstream(file) << "old\n";

    CUIDlgExport dialog(&m_owner);
    RG<CExportItem> items;
    items.Add(CExportItem(L"k1", L"Patient"));
    items.Add(CExportItem(L"k2", L"Study date"));
    items.Add(CExportItem(L"k3", L"Modality"));
    items.Add(CExportItem(L"k4", L"Rows"));
    RG<CString> selected;
    selected.Add(L"k3");
    selected.Add(L"gone"); // no item has it: neither shown nor exported
    dialog.SetExportItems(items, selected);
    dialog.SetSeparator(L";");
    dialog.SetNrItems(L"4 items");
    dialog.SetFileName(CString::FromUtf8(file));

    using V = std::vector<std::string>;
    CWnd* d = nullptr;
    bool askedWhileOpen = false;
    // The condition also stores the window in d, which the later steps use; the export dialog
    // stays open until the last of them.
    auto dialogShown = [&] { return (d = Shown(kExportTemplate)) != nullptr; };
    // Each step pairs a condition with an action and waits for what the previous click should
    // bring about. The selected list goes from 1 entry to 2, 1 and 2 again, so a step cannot run
    // before the double click ahead of it has taken effect.
    const INT_PTR result = RunModal(dialog, {
        {dialogShown,
         [&] {
             EXPECT_EQ(Entries(d, 222), V({"Modality"}));
             EXPECT_EQ(Entries(d, 221), V({"Patient", "Study date", "Rows"}));
             EXPECT_TRUE(d->GetDlgItem(110)->IsWindowEnabled());
             ClickAt(FirstEntry(d, 221), 2); // Patient over
         }},
        {[&] { return Entries(d, 222).size() == 2; },
         [&] {
             EXPECT_EQ(Entries(d, 222), V({"Modality", "Patient"}));
             ClickAt(FirstEntry(d, 222), 2); // Modality back, to the end
         }},
        {[&] { return Entries(d, 222).size() == 1; },
         [&] {
             // Modality came third among the items but returns behind Rows: an entry moved back is
             // appended, not put in its old place.
             EXPECT_EQ(Entries(d, 221), V({"Study date", "Rows", "Modality"}));
             ClickAt(FirstEntry(d, 221), 2); // Study date over
         }},
        {[&] { return Entries(d, 222).size() == 2; },
         [&] {
             EXPECT_EQ(Entries(d, 222), V({"Patient", "Study date"}));
             ClickAt(Centre(d, 110), 1); // Export over the existing file
         }},
        {[] { return Shown(kMessageBoxTemplate) != nullptr; },
         [&] {
             CWnd* box = Shown(kMessageBoxTemplate);
             CString text;
             box->GetDlgItem(1001)->GetWindowText(text);
             // Only the path is looked for, so the wording around it may change.
             EXPECT_NE(text.ToUtf8().find(file), std::string::npos) << text.ToUtf8();
             ClickAt(Centre(box, IDNO), 1);
         }},
        {[] { return Shown(kMessageBoxTemplate) == nullptr; },
         [&] {
             askedWhileOpen = Shown(kExportTemplate) != nullptr;
             EXPECT_TRUE(m_owner.calls.empty()) << "No writes nothing";
             EXPECT_EQ(Entries(d, 222), V({"Patient", "Study date"})) << "the choices stay";
             // The file is still there, so the second press asks again; this time the answer is
             // Yes.
             ClickAt(Centre(d, 110), 1);
         }},
        {[] { return Shown(kMessageBoxTemplate) != nullptr; },
         [&] { ClickAt(Centre(Shown(kMessageBoxTemplate), IDYES), 1); }},
    });
    EXPECT_EQ(result, CUIDlgExport::kExported);
    EXPECT_TRUE(askedWhileOpen);
    ASSERT_EQ(m_owner.calls.size(), 1u);
    // Neither "k3", which was moved back, nor "gone", which was never shown, reaches the
    // generator: the keys come from the list as it stands at the press.
    EXPECT_EQ(m_owner.calls[0].keys, V({"k1", "k2"}));
    EXPECT_EQ(m_owner.calls[0].file, file);
    EXPECT_EQ(m_owner.calls[0].separator, ";");
    ASSERT_EQ(dialog.GetSelected().GetSize(), 2);
    // After a successful export the stored keys are the exported ones, in place of "k3" and "gone"
    // set at the start.
    EXPECT_EQ(dialog.GetSelected()[1].ToUtf8(), "k2");
}

} // namespace
