// The hanging-protocol manager dialog over Qt's offscreen platform: the
// list's operations on the rows and the priorities (the manager's own
// protocols untouched), what OK and Cancel hand back, protocols imported
// from files our export wrote and then edited, broken and hostile files
// that change nothing, and the creation wizards of the plug-in folder.
#include "hpeditor_fixture.h"

#include "layoutrules/editor/manager/dlghpimexport.h"
#include "layoutrules/editor/manager/dlghpmgr.h"
#include "layoutrules/editor/manager/hpmgrids.h"
#include "layoutrules/hpsets.h"
#include "platform/module.h"
#include "platform/ui/commctrl.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"
#include "widgetry/msgstr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using NTest::CHPEditorTest;

namespace {

// Expected texts are read from the same message table as the dialog's, so the tests pin down which
// message appears and not its wording.
std::string StringOf(unsigned int id) { return CUIMsgStr(id, 0).ToString().ToUtf8(); }

// The smallest layout that serves here, one S with one viewport. The name goes between the quotes
// as it is, so it must not contain a quote itself.
CString Definition(const CString& name, const wchar_t* split = L"SplitNone") {
    return L"[L LayoutName(\"" + name + L"\") SplitNone [S No(0) " + split + L" [V No(0) V] S] L]";
}

// The fixture owns both protocol sets and the dialog working on them. A test opens the manager,
// acts through Press, Run or Drive, and then compares Shown() with the expected rows; Drive is for
// calls that open a dialog or a box and would otherwise block.
class HPMgrDialog : public CHPEditorTest {
protected:
    // The window goes before its object, and both go before the base class cleans up, because the
    // dialog holds plain pointers to the sets and to the info objects. A test may have destroyed
    // the window already, hence the check of the handle.
    void TearDown() override {
        if (m_manager && m_manager->m_hWnd) m_manager->DestroyWindow();
        m_manager.reset();
        CHPEditorTest::TearDown();
    }

    // The manager dialog, modeless, over sets of protocols of those names
    // (a name ending in "-" is disabled).
    CUIDlgHPMgr& OpenManager(const std::vector<CString>& defaults, const std::vector<CString>& automated = {},
                             bool startWithAutomated = false, bool useFunctionality = true) {
        m_group = &CCtlMonitorSystem::Instance()->GetMonitorGroup(0);
        m_info = std::make_unique<CUIHPMgrInfo>(ConfigKey(), CCtlMonitorConfig{1, 2}, m_group, L"Viewing", 0);
        m_dicomInfo = std::make_unique<CVHPsDICOMInfo>(ConfigKey());
        Fill(&m_defaults, defaults, true);
        Fill(&m_automated, automated, false);
        // The arguments carry addresses of members, so these have to outlive the dialog. A test
        // that opens several managers destroys each window before it opens the next.
        const CUIDlgHPMgrArgs args{nullptr,      L"Test",           m_info.get(),       &m_defaults,
                                   &m_automated, m_dicomInfo.get(), startWithAutomated, useFunctionality,
                                   false};
        m_manager = std::make_unique<CUIDlgHPMgr>(args);
        EXPECT_TRUE(m_manager->Create(CUIDlgHPMgr::kTemplate, nullptr));
        m_manager->ShowWindow(SW_SHOW);
        return *m_manager;
    }
    // The protocols as the manager holds them: stored, so unchanged.
    void Fill(RGQ<CVHangingProtocol>* set, const std::vector<CString>& names, bool isDefault) {
        RGQ<CVHangingProtocol> added, changed;
        RG<CVHangingProtocol*> removed;
        for (const CString& name : names) {
            // The dash is only a mark for the test and is cut off again: "B-" becomes a disabled
            // protocol named "B".
            const bool disabled = name.Right(1) == L"-";
            const CString plain = disabled ? name.Left(name.GetLength() - 1) : name;
            // An automated protocol gets a short criteria text, a default one gets none.
            auto hp = std::make_unique<CVHangingProtocol>(Definition(plain), isDefault ? CString() : L"\tx = 1\r\n",
                                                          CCtlMonitorConfig{1, 2}, isDefault, !disabled);
            // The size before Add is the index the protocol is about to take, so priorities run 0,
            // 1, 2 in the order of the names, as Shown() expects them.
            hp->SetPriority(added.GetSize());
            added.Add(std::move(hp));
        }
        set->RemoveAll();
        CGKeyEnumParent parent;
        // Each call stores under a key of its own. The first manager of a test uses Set1 and Set2,
        // the next one Set3 and Set4, so nothing stored earlier mixes with the new set.
        ASSERT_TRUE(parent.SetKey(ConfigKey(), FormatString(L"Set%d", ++m_sets)));
        ASSERT_TRUE(NHPSets::SaveHPChanges(added, changed, removed, parent, *set));
    }

    CListCtrl& Rows() const { return *static_cast<CListCtrl*>(m_manager->GetDlgItem(NHPMgrIds::kList)); }
    CUIDlgHPMgrList& List() const { return m_manager->GetList(); }
    void SelectRows(std::initializer_list<int> rows) const {
        // Selection and focus are cleared on all rows first, so exactly the given rows are
        // selected afterwards, and an empty list leaves none. The focus is not set again.
        for (int i = 0; i < Rows().GetItemCount(); ++i) Rows().SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (int row : rows) Rows().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    std::string SelectedRows() const {
        std::string rows;
        // The search starts at -1, before the first row, and ends when GetNextItem returns -1.
        // Rows 2 and 4 give "2,4"; no selection gives an empty string.
        for (int r = Rows().GetNextItem(-1, LVNI_SELECTED); r >= 0; r = Rows().GetNextItem(r, LVNI_SELECTED))
            rows += (rows.empty() ? "" : ",") + std::to_string(r);
        return rows;
    }
    // The rows as "name" or "name-" for a disabled one; the list's protocols
    // must agree, each with its index as priority.
    std::string Shown() const {
        // Besides returning the text this checks it: names, priorities and enabled states must
        // agree between the rows and the list's protocols. A test that compares Shown() therefore
        // covers the priorities too.
        RG<CVHangingProtocol*> all;
        List().GetHangingProtocols(&all);
        std::string rows;
        EXPECT_EQ(all.GetSize(), Rows().GetItemCount());
        for (int i = 0; i < Rows().GetItemCount(); ++i) {
            // The second column is empty for an enabled protocol, so any text in it counts as
            // disabled.
            const bool enabled = Rows().GetItemText(i, 1).IsEmpty();
            rows += (i ? "," : "") + Rows().GetItemText(i, 0).ToUtf8() + (enabled ? "" : "-");
            // If the two counts differ, the failure has been noted above; the remaining rows are
            // still written out, without reading past the end of the protocols.
            if (i >= all.GetSize()) continue;
            EXPECT_EQ(all[i]->GetName(), Rows().GetItemText(i, 0)) << "row " << i;
            EXPECT_EQ(all[i]->GetPriority(), i) << "priority of row " << i;
            EXPECT_EQ(all[i]->IsEnabled(), enabled) << "row " << i;
        }
        return rows;
    }
    void Press(int id) const {
        // The command goes straight to the dialog as if the button had sent it, and SendMessage
        // returns only when the handler is done. A button whose handler opens a box must therefore
        // be pressed inside Drive.
        m_manager->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                               reinterpret_cast<LPARAM>(m_manager->GetDlgItem(id)->m_hWnd));
    }
    // The manager's own protocols as they came: nothing the dialog did reached them.
    void ExpectManagersUntouched(const std::vector<std::string>& names) const {
        // The loop indexes names by the size of the set, so unequal sizes have to end the check
        // here.
        ASSERT_EQ(m_defaults.GetSize(), static_cast<int>(names.size()));
        for (int i = 0; i < m_defaults.GetSize(); ++i) {
            EXPECT_EQ(m_defaults[i]->GetName().ToUtf8(), names[static_cast<std::size_t>(i)]);
            EXPECT_EQ(m_defaults[i]->GetPriority(), i);
            EXPECT_FALSE(m_defaults[i]->HasChanged());
        }
    }

    // Steps that answer what a modal run shows: the import or export
    // dialog given a file and OK, a message box read ("caption: text") and
    // answered.
    std::function<bool()> FileDialog(const std::string& path, int button = IDOK) {
        // The step returns false until the dialog is up, which means it has to be tried again.
        // Path and button are captured by value, because the step runs after FileDialog has
        // returned.
        return [path, button] {
            CDialog* dialog = NTest::ShownDialog(CUIDlgHPImExport::kTemplate);
            if (!dialog) return false;
            dialog->GetDlgItem(NHPMgrIds::kFileName)->SetWindowText(CString::FromUtf8(path));
            // Posted, not sent: the handler may open another dialog with a loop of its own, and a
            // sent message would keep this step from returning until that one had closed.
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return true;
        };
    }
    std::function<bool()> Box(int answer) {
        return [this, answer] {
            CWnd* box = VisibleMessageBox();
            // A box just answered can still be visible when the next step runs, since its answer
            // was only posted. Comparing handles keeps two Box steps in a row from both answering
            // the same box.
            if (!box || box->m_hWnd == m_lastBox) return false;
            m_lastBox = box->m_hWnd;
            m_boxes.push_back(WindowTextOf(box) + ": " + WindowTextOf(box->GetDlgItem(1001)));
            box->PostMessage(WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
            return true;
        };
    }
    // Runs the call while the steps answer it; all steps must have run.
    void Drive(const std::function<void()>& call, std::vector<std::function<bool()>> steps) {
        // The texts gathered are those of the latest Drive alone, so a test that wants them reads
        // them before it drives again.
        m_boxes.clear();
        // Counted before the move below, after which the vector can no longer be relied on for its
        // size.
        const std::size_t count = steps.size();
        Steps(std::move(steps));
        call();
        m_timer.stop();
        // A box or dialog that did not appear leaves its step waiting, so the counter falls short
        // and the test fails here even if the call itself returned normally.
        EXPECT_EQ(m_step, count) << "steps done";
    }
    // For operations that ask nothing, as no step stands ready to answer a box. The operation must
    // report success; what comes back is its changed flag.
    bool Run(bool (CUIDlgHPMgrList::*operation)(bool*)) {
        bool changed = false;
        EXPECT_TRUE((List().*operation)(&changed));
        return changed;
    }
    // Exports the rows into the file, as the user would.
    void Export(std::initializer_list<int> rows, const std::string& path) {
        SelectRows(rows);
        bool changed = false;
        // Two things are answered: the file dialog and then the message that the export is done.
        // Export is expected to set the changed flag as well.
        Drive([&] { List().ExportProtocols(&changed); }, {FileDialog(path), Box(IDOK)});
        EXPECT_TRUE(changed);
        EXPECT_EQ(m_boxes, (std::vector<std::string>{StringOf(19733) + ": " + StringOf(19734)}));
    }
    bool Import(bool defaultSet, const std::string& path, std::vector<std::function<bool()>> answers) {
        bool changed = false;
        // The file dialog comes first in every import, so callers list only the answers that
        // follow it. With {Box(IDYES), Box(IDOK)} three steps run.
        answers.insert(answers.begin(), FileDialog(path));
        Drive([&] { List().ImportProtocols(defaultSet, &changed); }, std::move(answers));
        return changed;
    }
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a replacement that contains the searched
        // text is not replaced again. The searched text must not be empty, or the loop would find
        // a match without end.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    // Both sets are declared before the manager, so they are destroyed after it: members go in
    // reverse order.
    RGQ<CVHangingProtocol> m_defaults;
    RGQ<CVHangingProtocol> m_automated;
    std::unique_ptr<CUIDlgHPMgr> m_manager;
    std::vector<std::string> m_boxes;
    HWND m_lastBox = nullptr;
    int m_sets = 0;
};

TEST_F(HPMgrDialog, DeletingAndMovingKeepRowsProtocolsAndPrioritiesTogether) {
    const struct {
        int size;
        std::initializer_list<int> rows;
        int operation; // the button
        // A moved row wraps around at the ends. Up on rows 0 and 2 sends P0 to the bottom, giving
        // P1,P2,P3,P4,P0, and then lifts P2 over P1: P2,P1,P3,P4,P0. Down on rows 1 and 4 brings
        // P4 to the top and puts P1 behind P2: P4,P0,P2,P1,P3.
        const char* shown;
        // Moved rows stay selected at their new places. After a deletion the row that moved up
        // into the gap is selected: without rows 2 and 3 that is P4, now row 2. If nothing
        // followed the deleted rows, row 0 is selected, and in an empty list nothing.
        const char* selected;
    } cases[] = {
        {5, {2, 3}, NHPMgrIds::kDelete, "P0,P1,P4", "2"},
        {5, {3, 4}, NHPMgrIds::kDelete, "P0,P1,P2", "0"},
        {1, {0}, NHPMgrIds::kDelete, "", ""},
        {5, {0, 2}, NHPMgrIds::kUp, "P2,P1,P3,P4,P0", "0,4"},
        {5, {0}, NHPMgrIds::kUp, "P1,P2,P3,P4,P0", "4"},
        {5, {4}, NHPMgrIds::kDown, "P4,P0,P1,P2,P3", "0"},
        {5, {1, 4}, NHPMgrIds::kDown, "P4,P0,P2,P1,P3", "0,3"},
        {1, {0}, NHPMgrIds::kUp, "P0", "0"},
    };
    for (const auto& c : cases) {
        std::vector<CString> names;
        std::vector<std::string> plain;
        for (int i = 0; i < c.size; ++i) {
            names.push_back(FormatString(L"P%d", i));
            plain.push_back("P" + std::to_string(i));
        }
        OpenManager(names);
        SelectRows(c.rows);
        // Delete stops at its question, so it needs a step to answer it; the moves ask nothing and
        // are pressed directly.
        if (c.operation == NHPMgrIds::kDelete)
            Drive([&] { Press(c.operation); }, {Box(IDYES)});
        else
            Press(c.operation);
        EXPECT_EQ(Shown(), c.shown) << c.operation << " " << c.shown;
        EXPECT_EQ(SelectedRows(), c.selected) << c.shown;
        ExpectManagersUntouched(plain);
        // A single row moved up wraps around to its own place, so nothing has changed and no set
        // may be reported. Every other case changes the default set.
        const unsigned expected = c.size == 1 && c.operation == NHPMgrIds::kUp ? 0u : IUIDlgHPMgr::editedDefault;
        m_manager->SendMessage(WM_COMMAND, IDOK);
        EXPECT_EQ(m_manager->GetChangedSets(), expected) << c.shown;
        m_manager->DestroyWindow();
    }
}

TEST_F(HPMgrDialog, DeletingAsksFirstAndNoLeavesTheList) {
    OpenManager({L"A", L"B"});
    SelectRows({0});
    Drive([&] { Press(NHPMgrIds::kDelete); }, {Box(IDNO)});
    // One box only, with the caption and the question of the deletion.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{StringOf(19729) + ": " + StringOf(19730)}));
    EXPECT_EQ(Shown(), "A,B");
    EXPECT_EQ(m_manager->GetChangedSets(), 0u);
}

TEST_F(HPMgrDialog, CopiesTakeTheNextFreeNumberAndEnablingFollowsTheFirstSelectedRow) {
    OpenManager({L"A", L"B-", L"C"});
    // The message takes two values, first the number of the copy and then the name of the
    // original.
    const std::string copy1 = (CUIMsgStr(19743, 2) << 1 << L"A").ToString().ToUtf8();
    const std::string copy2 = (CUIMsgStr(19743, 2) << 2 << L"A").ToString().ToUtf8();
    SelectRows({0});
    EXPECT_TRUE(Run(&CUIDlgHPMgrList::CopyProtocols));
    // Row 0 is selected anew so that the second copy is again one of A and not of the first copy.
    // It goes directly below A and pushes the first copy down, hence copy 2 above copy 1.
    SelectRows({0});
    EXPECT_TRUE(Run(&CUIDlgHPMgrList::CopyProtocols));
    EXPECT_EQ(Shown(), "A," + copy2 + "," + copy1 + ",B-,C");

    SelectRows({3, 4}); // disabled first: both enabled
    EXPECT_TRUE(Run(&CUIDlgHPMgrList::ToggleEnabled));
    EXPECT_EQ(Shown(), "A," + copy2 + "," + copy1 + ",B,C");
    SelectRows({2, 3}); // enabled first: both disabled
    EXPECT_TRUE(Run(&CUIDlgHPMgrList::ToggleEnabled));
    EXPECT_EQ(Shown(), "A," + copy2 + "," + copy1 + "-,B-,C");
    // The first selected row is now a disabled one, and the button's label has to fit that row.
    EXPECT_EQ(WindowTextOf(m_manager->GetDlgItem(NHPMgrIds::kEnable)), StringOf(19722));
    ExpectManagersUntouched({"A", "B", "C"});

    // Without a selection each operation says so under its own caption and changes nothing.
    SelectRows({});
    // The three operations share the text of the refusal, 19739, and differ in the caption. Each
    // has to return false and leave the changed flag alone.
    const struct {
        bool (CUIDlgHPMgrList::*operation)(bool*);
        unsigned caption;
    } refusals[] = {{&CUIDlgHPMgrList::CopyProtocols, 19726},
                    {&CUIDlgHPMgrList::ToggleEnabled, 19728},
                    {&CUIDlgHPMgrList::MoveUp, 19735}};
    for (const auto& r : refusals) {
        bool changed = false;
        Drive([&] { EXPECT_FALSE((List().*r.operation)(&changed)); }, {Box(IDOK)});
        EXPECT_FALSE(changed);
        EXPECT_EQ(m_boxes, (std::vector<std::string>{StringOf(r.caption) + ": " + StringOf(19739)}));
    }
}

TEST_F(HPMgrDialog, AProtocolAddedAndDeletedLeavesNoTraceAndTheOtherSetKeepsItsEdit) {
    OpenManager({L"A", L"B"}, {L"X"});
    SelectRows({});
    // The index where the new protocol goes in: 1 puts it between A and B. The list then selects
    // it, so the Delete below hits just this one.
    int position = 1;
    ASSERT_TRUE(List().AddProtocol(
        &position,
        std::make_unique<CVHangingProtocol>(Definition(L"New"), CString(), CCtlMonitorConfig{1, 2}, true, true),
        false));
    EXPECT_EQ(Shown(), "A,New,B");
    EXPECT_EQ(SelectedRows(), "1");
    Drive([&] { Press(NHPMgrIds::kDelete); }, {Box(IDYES)});
    EXPECT_EQ(Shown(), "A,B");

    // An edit in the default set survives a visit to the automated set.
    SelectRows({1});
    // B moves above A, which gives both a new priority. That is why two protocols come back as
    // changed at the end, though only one was moved.
    Press(NHPMgrIds::kUp);
    // BM_CLICK works the button itself, so its check mark changes along with the set shown, which
    // a bare command from Press would leave to the handler.
    m_manager->GetDlgItem(NHPMgrIds::kAutomatedSet)->SendMessage(BM_CLICK);
    EXPECT_EQ(Shown(), "X");
    EXPECT_EQ(WindowTextOf(m_manager->GetDlgItem(NHPMgrIds::kSetLabel)), StringOf(19720));
    m_manager->GetDlgItem(NHPMgrIds::kDefaultSet)->SendMessage(BM_CLICK);
    EXPECT_EQ(Shown(), "B,A");

    m_manager->SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(m_manager->GetChangedSets(), static_cast<unsigned>(IUIDlgHPMgr::editedDefault));
    // The lists are fetched after OK and show the net result: a protocol that came and went within
    // the session appears neither as added nor as removed.
    RGQ<CVHangingProtocol> added, changed;
    RG<CVHangingProtocol*> removed;
    m_manager->GetHPLists(true, &added, &changed, &removed);
    EXPECT_TRUE(added.IsEmpty()) << "the protocol added and deleted is not new";
    EXPECT_TRUE(removed.IsEmpty()) << "nor deleted";
    EXPECT_EQ(changed.GetSize(), 2) << "the two moved ones";
    // The last two start at the opposite of what is expected, so they pass only if GetOptions has
    // written them.
    bool automated = false, use = false, best = true;
    m_manager->GetOptions(&automated, &use, &best);
    EXPECT_FALSE(automated);
    EXPECT_TRUE(use);
    EXPECT_FALSE(best);
}

TEST_F(HPMgrDialog, TheAutomatedSetFollowsItsUseCheckBox) {
    // The manager opens on the automated set with its use switched off: the rows are filled and
    // row 0 is selected, but the list and its buttons are disabled until the check box is clicked.
    OpenManager({L"A"}, {L"X"}, true, false);
    EXPECT_EQ(Shown(), "X");
    EXPECT_EQ(SelectedRows(), "0");
    auto enabled = [&](int id) { return m_manager->GetDlgItem(id)->IsWindowEnabled() != FALSE; };
    EXPECT_TRUE(enabled(NHPMgrIds::kUseFunctionality));
    EXPECT_FALSE(enabled(NHPMgrIds::kList));
    EXPECT_FALSE(enabled(NHPMgrIds::kNew));
    EXPECT_FALSE(enabled(NHPMgrIds::kBestOneOnly));
    m_manager->GetDlgItem(NHPMgrIds::kUseFunctionality)->SendMessage(BM_CLICK);
    EXPECT_TRUE(enabled(NHPMgrIds::kList));
    EXPECT_TRUE(enabled(NHPMgrIds::kBestOneOnly));
    // The check box governs the automated set alone. On the default set it is disabled itself,
    // while the list stays usable.
    m_manager->GetDlgItem(NHPMgrIds::kDefaultSet)->SendMessage(BM_CLICK);
    EXPECT_FALSE(enabled(NHPMgrIds::kUseFunctionality));
    EXPECT_TRUE(enabled(NHPMgrIds::kList));
    // Options alone are no change: Cancel closes without asking.
    m_manager->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_FALSE(m_manager->IsWindowVisible());
    EXPECT_EQ(m_manager->GetChangedSets(), 0u);
}

TEST_F(HPMgrDialog, ARenameInTheEditorReplacesTheProtocolInPlaceWithItsState) {
    OpenManager({L"A", L"B-", L"C"});
    SelectRows({1});
    bool changed = false;
    // The editor runs modal inside EditProtocol, so the new name is typed by a step, which then
    // posts OK.
    Drive([&] { EXPECT_TRUE(List().EditProtocol(true, &changed)); }, {[] {
              CDialog* editor = NTest::ShownDialog(CUIDlgHPEditor::kTemplate);
              if (!editor) return false;
              editor->GetDlgItem(NHPEditorIds::kName)->SetWindowText(L"Renamed");
              editor->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              return true;
          }});
    EXPECT_TRUE(changed);
    EXPECT_EQ(Shown(), "A,Renamed-,C");
    ExpectManagersUntouched({"A", "B", "C"});
    m_manager->SendMessage(WM_COMMAND, IDOK);
    RGQ<CVHangingProtocol> added, modified;
    RG<CVHangingProtocol*> removed;
    m_manager->GetHPLists(true, &added, &modified, &removed);
    // A new name makes a new protocol: the rename comes back as "Renamed" added and "B" removed,
    // although the list shows it in the old row and still disabled.
    ASSERT_EQ(added.GetSize(), 1);
    EXPECT_EQ(added[0]->GetName(), L"Renamed");
    ASSERT_EQ(removed.GetSize(), 1);
    EXPECT_EQ(removed[0]->GetName(), L"B");
}

// Files to import are made by a real export whose text is then edited, so each test file differs
// from a valid one only where the test wants it to.
class HPMgrImport : public HPMgrDialog {
protected:
    // A file our export wrote of the default protocol "A", edited.
    std::string Exported(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
        const std::string path = m_dir / (name + ".xml");
        OpenManager({L"A"});
        // Copied now, because the next OpenManager refills the set and this protocol is gone by
        // then.
        m_exportedCriteria = m_defaults[0]->GetFunctionSCBody();
        Export({0}, path);
        std::string text = NTest::ReadFile(path);
        // The edits run in order over the whole text and replace every occurrence, so the searched
        // text has to be specific enough to hit only what is meant.
        for (const auto& [from, to] : edits) text = Replace(text, from, to);
        NTest::WriteFile(path, text);
        // The caller opens a manager of its own for the import, so this one must be gone.
        m_manager->DestroyWindow();
        return path;
    }
    CString m_exportedCriteria;
};

TEST_F(HPMgrImport, ExportedFilesPassXmllintAndImportBackEqual) {
    OpenManager({L"A", L"B-", L"C"});
    const std::string path = m_dir / "out.xml";
    Export({1, 2}, path);
    std::string out;
    const int rc = NTest::Run("xmllint --noout '" + path + "' 2>&1", &out);
    // 127 is the shell's code for a command it cannot find. Checked first, it tells a missing tool
    // from a file that xmllint rejects.
    ASSERT_NE(rc, 127) << "xmllint (libxml2-utils) is missing";
    EXPECT_EQ(rc, 0) << out;
    // The layout of B is kept as text before the second manager replaces the set, and compared
    // with the imported protocol at the end.
    const CString b = m_defaults[1]->GetLayoutDefinition(CString(), false);
    m_manager->DestroyWindow();

    OpenManager({L"A"});
    SelectRows({0});
    // The new list holds only A, so B and C clash with nothing and the summary is the only box.
    EXPECT_TRUE(Import(true, path, {Box(IDOK)}));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{StringOf(19732) + ": " + StringOf(19731)}));
    EXPECT_EQ(Shown(), "B-,C,A") << "before the selected row, in file order";
    EXPECT_EQ(SelectedRows(), "0,1");
    RG<CVHangingProtocol*> all;
    List().GetHangingProtocols(&all);
    EXPECT_EQ(all[0]->GetLayoutDefinition(CString(), false), b);
}

TEST_F(HPMgrImport, ClashingNamesAreRenamedAfterAQuestion) {
    const std::string path = Exported("a", {});
    OpenManager({L"A"});
    // The first round finds "A" taken and uses "A (Imported)"; the second finds both taken and
    // goes on to "A (Imported 2)". The same file serves for both, as an import leaves it
    // unchanged.
    for (const char* expected : {"A (Imported)", "A (Imported 2)"}) {
        EXPECT_TRUE(Import(true, path, {Box(IDYES), Box(IDOK)})) << expected;
        ASSERT_EQ(m_boxes.size(), 2u);
        // rfind with position 0 can match only at the start, so this checks the caption. The text
        // is searched just for the quoted name.
        EXPECT_EQ(m_boxes[0].rfind(StringOf(19741) + ": ", 0), 0u) << m_boxes[0];
        EXPECT_NE(m_boxes[0].find("\"A\""), std::string::npos) << m_boxes[0];
    }
    EXPECT_EQ(Shown(), "A (Imported 2),A (Imported),A");
    // No keeps the list as it was, and without the summary nothing is marked.
    EXPECT_FALSE(Import(true, path, {Box(IDNO)}));
    EXPECT_EQ(Shown(), "A (Imported 2),A (Imported),A");
}

TEST_F(HPMgrImport, ProtocolsThatDoNotFitAreAskedForOrRefused) {
    const struct {
        const char* name;
        // The angle brackets tie an edit to the whole text of an element: ">1x2<" does not touch a
        // 1x2 inside a longer text.
        std::vector<std::pair<std::string, std::string>> edits;
        bool intoDefault;
        // A single OK acknowledges a refusal; a Yes is followed by the OK of the summary. A No
        // ends the import without a summary.
        std::vector<int> answers;
        // Left empty where the boxes are not compared, as in "module-no", whose question is the
        // one already checked in "module".
        std::vector<std::string> boxes; // captions and texts
        const char* shown;
        bool changed;
    } cases[] = {
        {"config",
         {{">1x2<", ">2x2<"}},
         true,
         {IDOK},
         {StringOf(19741) + ": " + (CUIMsgStr(19744, 1) << L"A").ToString().ToUtf8()},
         "Z",
         false},
        {"module",
         {{">Viewing<", ">Mammo<"}},
         true,
         {IDYES, IDOK},
         {StringOf(19741) + ": " + (CUIMsgStr(19745, 3) << L"A" << L"Mammo" << L"Viewing").ToString().ToUtf8(),
          StringOf(19732) + ": " + StringOf(19731)},
         "A,Z",
         true},
        {"module-no", {{">Viewing<", ">Mammo<"}}, true, {IDNO}, {}, "Z", false},
        {"kind",
         {},
         false,
         {IDYES, IDOK},
         {StringOf(19741) + ": " + StringOf(19747) + StringOf(19748), StringOf(19732) + ": " + StringOf(19731)},
         "A,Z",
         true},
    };
    for (const auto& c : cases) {
        const std::string path = Exported(c.name, c.edits);
        // Both sets hold the same "Z", so the expected rows read alike for either. The manager
        // opens on the set that receives the import, since Shown() sees only the current one.
        OpenManager({L"Z"}, {L"Z"}, !c.intoDefault);
        SelectRows({0});
        std::vector<std::function<bool()>> answers;
        for (int a : c.answers) answers.push_back(Box(a));
        EXPECT_EQ(Import(c.intoDefault, path, answers), c.changed) << c.name;
        if (!c.boxes.empty()) {
            EXPECT_EQ(m_boxes, c.boxes) << c.name;
        }
        EXPECT_EQ(Shown(), c.shown) << c.name;
        // A default protocol brought into the automated set has to become an automated one and
        // keep its criteria. It was inserted before the selected Z, so it is at index 0.
        if (std::string(c.name) == "kind") {
            RG<CVHangingProtocol*> all;
            List().GetHangingProtocols(&all);
            EXPECT_FALSE(all[0]->IsDefault());
            EXPECT_EQ(all[0]->GetFunctionSCBody(), m_exportedCriteria) << "the criteria come along";
        }
        m_manager->DestroyWindow();
    }
}

TEST_F(HPMgrImport, BrokenOrHostileFilesAreRefusedWithTheirReasonAndChangeNothing) {
    const std::string good = Exported("good", {});
    const std::string text = NTest::ReadFile(good);
    const struct {
        const char* name;
        // A std::string, because the last case includes a NUL byte: its length of 12 counts the
        // one that closes the literal. The entity case cuts off the export's own beginning, since
        // an XML declaration may stand only at the very start of a file.
        std::string content;
    } cases[] = {
        {"truncated", text.substr(0, text.size() / 2)},
        {"mismatched", Replace(text, "<Module>", "<Nodule>")},
        {"missing-item-part", Replace(text, "<Module>Viewing</Module>", "")},
        {"entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE HANGINGPROTOCOL_FILE [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n" +
             text.substr(text.find("<HANGINGPROTOCOL_FILE>"))},
        {"not-xml", std::string("\x01\x02 binary \xff", 12)},
    };
    for (const auto& c : cases) {
        const std::string path = m_dir / (std::string(c.name) + ".xml");
        // In the entity case the module's text becomes a reference to the declared entity. Were it
        // resolved, the content of the named file would turn up in the question about the module.
        NTest::WriteFile(path, c.name == std::string("entity") ? Replace(c.content, ">Viewing<", ">&e;<") : c.content);
        OpenManager({L"Z"});
        SCOPED_TRACE(c.name);
        bool changed = false;
        std::string reason;
        // Box() is no use here, because the answer depends on the buttons: a question is declined
        // with No, a plain refusal has only OK. The references captured stay valid, as Drive
        // returns within the same round.
        std::vector<std::function<bool()>> steps{FileDialog(path), [&] {
                                                     CWnd* box = VisibleMessageBox();
                                                     if (!box) return false;
                                                     reason = WindowTextOf(box->GetDlgItem(1001));
                                                     // A question means the file was read: no.
                                                     const int answer = box->GetDlgItem(IDNO) ? IDNO : IDOK;
                                                     box->PostMessage(WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
                                                     return true;
                                                 }};
        // In the entity case the file was read and the No ends the import, so no import dialog is
        // left to close. The other cases need this extra step or the modal call would not return.
        if (c.name != std::string("entity"))
            steps.push_back([&] {
                // The import dialog is still open after the refusal; the user gives up.
                CDialog* dialog = NTest::ShownDialog(CUIDlgHPImExport::kTemplate);
                // The refusal may still lie over the import dialog, so the step waits until that
                // box is gone before it cancels.
                if (!dialog || VisibleMessageBox()) return false;
                dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return true;
            });
        Drive([&] { List().ImportProtocols(true, &changed); }, std::move(steps));
        EXPECT_FALSE(changed) << c.name;
        EXPECT_EQ(Shown(), "Z") << c.name;
        if (c.name == std::string("entity")) {
            // The entity is not resolved: nothing of the named file arrives, and the empty module is asked for.
            EXPECT_EQ(reason, (CUIMsgStr(19745, 3) << L"A" << L"" << L"Viewing").ToString().ToUtf8());
        } else {
            // The message starts with the general text 19779, and the greater length shows that
            // something specific follows. The wording of the reason is left open.
            EXPECT_EQ(reason.rfind(StringOf(19779), 0), 0u) << reason;
            EXPECT_GT(reason.size(), StringOf(19779).size()) << "the reason follows";
        }
        m_manager->DestroyWindow();
    }
}

// Adds what the wizard tests need: the folder where wizards are accepted, the configured list of
// libraries, and the captured log that shows which entries were turned down.
class HPMgrWizards : public HPMgrDialog {
protected:
    static std::string PlugInFolder() {
        // The folder is found through the address of a function in the library under test, so it
        // is where that module was loaded from, whatever the working directory is.
        return std::filesystem::path(
                   NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&NHPUtils::SetManagerDialogFactory))
                       .ToUtf8())
            .parent_path()
            .string();
    }
    void SetWizards(const RG<CString>& files) {
        CGKey wizards;
        ASSERT_TRUE(wizards.Open(ConfigKey(), L"Wizards", true));
        ASSERT_TRUE(wizards.SetTagRGCString(L"WizardDLLs", files));
    }
    // m_dir comes from a base class and so exists before this initialiser runs. The capture covers
    // the whole test, from before the manager is opened.
    NTest::CLogCapture m_log{m_dir / "log.txt"};
};

TEST_F(HPMgrWizards, AWizardOfThePlugInFolderIsOfferedAndItsChoiceKept) {
    // A real copy of the library, so that this entry is turned down for its place and not because
    // the file is absent.
    const std::string elsewhere = m_dir / "libhpwizard_test.so";
    std::filesystem::copy_file(PlugInFolder() + "/libhpwizard_test.so", elsewhere);
    // Only the first entry, a bare name found in the plug-in folder, may be offered. The full
    // path, the relative path and the missing file are each refused with a log entry, which makes
    // the three counted below.
    SetWizards({L"libhpwizard_test.so", CString::FromUtf8(elsewhere), L"../bin/libhpwizard_test.so", L"missing.so"});
    OpenManager({L"A", L"B"});
    SelectRows({1});
    bool changed = false;
    std::string offered;
    Drive([&] { List().NewProtocol(true, &changed); }, {[&] {
              CDialog* create = NTest::ShownDialog(19611);
              if (!create) return false;
              auto* list = static_cast<CListBox*>(create->GetDlgItem(NHPMgrIds::kWizardList));
              for (int i = 0; i < list->GetCount(); ++i) {
                  CString name;
                  list->GetText(i, name);
                  offered += (i ? "|" : "") + name.ToUtf8();
              }
              // The wizard option is clicked before a wizard is picked, as a user would do it.
              create->GetDlgItem(NHPMgrIds::kCreateWizard)->SendMessage(BM_CLICK);
              // SetCurSel does not notify the parent, so the LBN_SELCHANGE that a real click would
              // cause is sent by hand. The description read next depends on it.
              list->SetCurSel(0);
              create->SendMessage(WM_COMMAND, MAKEWPARAM(NHPMgrIds::kWizardList, LBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(list->m_hWnd));
              offered += " / " + WindowTextOf(create->GetDlgItem(NHPMgrIds::kWizardDescription));
              create->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
              return true;
          }});
    // Names would be joined by "|", so one name without it shows that a single wizard was offered.
    EXPECT_EQ(offered, "Test wizard / Builds a protocol of one viewport");
    EXPECT_TRUE(changed);
    EXPECT_EQ(Shown(), "A,Wizard,B") << "before the selected row";
    EXPECT_EQ(m_log.Logged(10694).size(), 3u) << m_log.Text();
    // The accepted library must not be among the refused: no entry may name its path in the
    // plug-in folder.
    for (const std::string& line : m_log.Logged(10694))
        EXPECT_EQ(line.find(PlugInFolder() + "/libhpwizard_test.so"), std::string::npos) << line;
    m_manager->DestroyWindow();
    m_manager.reset(); // the list writes its wizard choice

    std::string out;
    // The stored choice is read with sqlite3 directly from the user's file, past the classes under
    // test. Each value comes out as a line "name=data", sorted by name so that the order is fixed;
    // an error message would land in the same text.
    ASSERT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                             "' \"SELECT v.name || '=' || v.data FROM vals v JOIN keys k ON v.key = k.id WHERE "
                             "k.folded = 'wizards' AND v.name IN ('UseWizard', 'WizardIndex') ORDER BY v.name\" 2>&1",
                         &out),
              0)
        << out;
    // Index 0 is the row picked in the list box above.
    EXPECT_EQ(out, "UseWizard=1\nWizardIndex=0\n");
}

// No wizards are configured here, so the first dialog to appear is the editor and not the choice
// of wizards. Cancelling it adds no protocol, and the log has no refused library.
TEST_F(HPMgrWizards, WithoutWizardsNewOpensTheEditorAtOnce) {
    OpenManager({L"A"});
    bool changed = false;
    Drive([&] { List().NewProtocol(true, &changed); }, {[] {
              CDialog* editor = NTest::ShownDialog(CUIDlgHPEditor::kTemplate);
              if (!editor) return false;
              editor->PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
              return true;
          }});
    EXPECT_FALSE(changed);
    EXPECT_EQ(Shown(), "A");
    EXPECT_TRUE(m_log.Logged(10694).empty());
}

} // namespace
