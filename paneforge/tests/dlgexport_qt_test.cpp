// The export dialog over Qt's offscreen platform: what it shows at first,
// the buttons that move entries, and a generator that fails.
#include "editors_fixture.h"
#include "qt_dialog_fixture.h"

#include "paneforge/framework/dlgexport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the keys of each call and then reports failure, so a test can tell a generator that was
// reached and failed from one that was never called.
class CFailingOwner : public CDialog, public CExportFileGenerator {
public:
    std::vector<std::vector<std::string>> calls;
    bool GenerateFile(const RG<CString>& keys, const CString&, const CString&) override {
        // The entry is added before the keys are read, so a call with no keys still counts in
        // calls.size().
        calls.emplace_back();
        for (int i = 0; i < keys.GetSize(); ++i) calls.back().push_back(keys[i].ToUtf8());
        return false;
    }
};

using NEditorsTest::Entries;
using NEditorsTest::Press;

class ExportDialog : public NTest::CQtDialogTest {
protected:
    // A failed ASSERT leaves this function early; gtest then skips the test body but still runs
    // TearDown, which is why TearDown checks the window and the bundle before it uses them.
    void SetUp() override {
        CQtDialogTest::SetUp();
        CString error;
        m_bundle = NEditorsTest::AddPaneForgeBundle(&error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.rect = CRect(0, 0, 200, 100);
        t.caption = L"Owner";
        ASSERT_TRUE(m_owner.CreateIndirect(t, nullptr));
    }
    void TearDown() override {
        if (m_owner.m_hWnd) m_owner.DestroyWindow();
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        CQtDialogTest::TearDown();
    }
    // Kept so that TearDown can remove the very bundle that SetUp added.
    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    CFailingOwner m_owner;
};

TEST_F(ExportDialog, ButtonsMoveEntriesAndAFailedExportKeepsTheDialogOpen) {
    using V = std::vector<std::string>;
    CUIDlgExport dialog(&m_owner);
    RG<CExportItem> items;
    items.Add(CExportItem(L"a", L"Accession"));
    items.Add(CExportItem(L"A", L"Age")); // keys differ in case only: two items
    items.Add(CExportItem(L"b", L"Body part"));
    dialog.SetExportItems(items, RG<CString>());
    dialog.SetSeparator(L",");
    dialog.SetFileName(L"/tmp/nowhere/export.txt");
    dialog.SetNrItems(L"3 items");
    V available, selected, afterFailure;
    // Each flag starts at the opposite of what is expected below, so the test fails if the lambda
    // never runs.
    bool exportAtFirst = true, exportAfterAdd = false, exportAfterRemove = true, fileFocused = false;
    std::string count;
    // Set up before DoModal, which does not return until the dialog ends; the lambda works the
    // dialog from inside that call.
    WhenShown(
        [&](CDialog* d) {
            available = Entries(d, 221);
            exportAtFirst = d->GetDlgItem(110)->IsWindowEnabled() != FALSE;
            CString text;
            d->GetDlgItem(225)->GetWindowText(text);
            count = text.ToUtf8();
            auto* list = static_cast<CListBox*>(d->GetDlgItem(221));
            // Index 2 is Body part. Once it has moved, the list is Accession, Age, so index 1 is
            // Age. The selected list then reads Body part, Age: the order of the presses, not that
            // of the items.
            list->SetCurSel(2);
            Press(d, 112);
            list->SetCurSel(1);
            Press(d, 112);
            exportAfterAdd = d->GetDlgItem(110)->IsWindowEnabled() != FALSE;
            selected = Entries(d, 222);
            Press(d, 110); // the generator fails
            afterFailure = Entries(d, 222);
            fileFocused = CWnd::GetFocus() == d->GetDlgItem(223);
            auto* chosen = static_cast<CListBox*>(d->GetDlgItem(222));
            // Index 0 both times, because removing the first entry moves the second up into its
            // place.
            chosen->SetCurSel(0);
            Press(d, 113);
            chosen->SetCurSel(0);
            Press(d, 113);
            exportAfterRemove = d->GetDlgItem(110)->IsWindowEnabled() != FALSE;
            d->SendMessage(WM_COMMAND, IDCANCEL);
        },
        nullptr, 10008);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(available, V({"Accession", "Age", "Body part"}));
    EXPECT_EQ(count, "3 items");
    EXPECT_FALSE(exportAtFirst) << "nothing selected: Export is off";
    EXPECT_TRUE(exportAfterAdd);
    EXPECT_EQ(selected, V({"Body part", "Age"}));
    ASSERT_EQ(m_owner.calls.size(), 1u);
    // The generator gets keys, not the texts shown. "A" belongs to Age and "a" to Accession, so a
    // lookup that ignored case could hand over the wrong one.
    EXPECT_EQ(m_owner.calls[0], V({"b", "A"}));
    EXPECT_EQ(afterFailure, selected) << "a failed export leaves the choices";
    EXPECT_TRUE(fileFocused);
    EXPECT_FALSE(exportAfterRemove);
    // The press that reached the generator replaced the selected keys, failure or not.
    ASSERT_EQ(dialog.GetSelected().GetSize(), 2);
    // Both entries were moved back after the failed export, yet "b" is still here: Cancel does not
    // take over the state of the lists.
    EXPECT_EQ(dialog.GetSelected()[0].ToUtf8(), "b");
}

TEST_F(ExportDialog, UnknownKeysAreSkippedAndAKeyGivenTwiceShowsTwice) {
    using V = std::vector<std::string>;
    CUIDlgExport dialog(&m_owner);
    RG<CExportItem> items;
    items.Add(CExportItem(L"a", L"Accession"));
    items.Add(CExportItem(L"b", L"Body part"));
    RG<CString> keys;
    keys.Add(L"b");
    keys.Add(L"x");
    keys.Add(L"b");
    dialog.SetExportItems(items, keys);
    V available, selected;
    WhenShown(
        [&](CDialog* d) {
            available = Entries(d, 221);
            selected = Entries(d, 222);
            d->SendMessage(WM_COMMAND, IDCANCEL);
        },
        nullptr, 10008);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(selected, V({"Body part", "Body part"}));
    // The one item "b" leaves the available list even though two keys name it.
    EXPECT_EQ(available, V({"Accession"}));
    // The count includes "x", which no item has: unknown keys are left out of the list shown, not
    // out of the stored keys.
    EXPECT_EQ(dialog.GetSelected().GetSize(), 3) << "Cancel keeps the keys that were set";
}

} // namespace
