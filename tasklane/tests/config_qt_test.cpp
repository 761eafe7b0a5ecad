// The configuration dialog over Qt's offscreen platform, opened through
// the implementation's ConfigureDll on a private store read back by
// sqlite3: OK stores settings and definitions, Cancel after any change
// leaves store and definitions alone, the list pages show their own kind
// and add, delete, modify and copy in the working copy; the General page
// without administrator rights; the access-check script editor and its
// test run on the real JScript engine.
#include "qt_dialog_fixture.h"
#include "dialogtesting.h"

#include "basecraft/guidgen.h"
#include "basecraft/security.h"
#include "tasklane/config/dlgconfiggeneral.h"
#include "tasklane/config/dlgconfiglist.h"
#include "tasklane/config/dlgconfigmain.h"
#include "tasklane/config/dlgscript.h"
#include "tasklane/listupgrade.h"
#include "tasklane/lists/implementation.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/sources/source.h"
#include "tagwidgets/translator.h"

#include "platform/ui/commctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The dialog tests queue steps with Steps and then make the modal call, during which the steps
// press controls and copy what they see into the test's locals; the checks follow once the call
// has returned. SetUp fills the private store first, because an implementation is then built on
// this key. OpenTab finds the main dialog and keeps it in m_main, on which Page, List, Rows,
// Select and Press depend, so it has to run before them. The script tests also call the script
// check directly, without a dialog.
CString KeyPath() { return CGKey::GetKeyVestralPrefix() + L"\\HIS_RIS\\Implementation\\Lumivue Default"; }

using NTaskLaneTest::ShownMessageBox;
using NTaskLaneTest::TextOf;

// One fixture under several names: the aliases below only sort the tests into suites of their own.
class ConfigTest : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        // The address of a function in the library gives the library's own path, and the language
        // file is looked for in the same directory. The test program's path would not do if the
        // two lie apart.
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CDlgScript::ScriptTemplate)).ToUtf8();
        CString error;
        m_bundle = NUi::CResourceBundle::Load(
            CString::FromUtf8((lib.parent_path() / "TaskLane_en-us.lvlang").string()), &error);
        ASSERT_TRUE(m_bundle) << error.ToUtf8();
        NUi::AddResourceBundle(m_bundle);
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"118");
        // The study states (read once per process): "", CREATED, READ, AUTHORIZED.
        CGKey states;
        // Written before anything can ask for the states, since a process that has read them would
        // not see later ones.
        ASSERT_TRUE(states.OpenVestral(L"StudyStatuses\\DICOM", true));
        states.SetTagCString(L"1", L"CREATED");
        states.SetTagCString(L"2", L"READ");
        states.SetTagCString(L"3", L"AUTHORIZED\\Authorized");
        // The five defaults, and a DICOM worklist beside them.
        CGKey key;
        ASSERT_TRUE(key.OpenRemote(HKEY_LOCAL_MACHINE, KeyPath(), true));
        // The upgrade writes the default definitions under the key, so it comes before the
        // worklist is added to them.
        NListUpgrade::UpgradeImplementation(KeyPath());
        CGKey worklists;
        ASSERT_TRUE(worklists.Open(key, L"Worklists", true));
        ref_ptr<CMetaListItemDWL> dwl(new CMetaListItemDWL());
        dwl->SetDescription(L"RIS worklist");
        dwl->SetType(RIS_LIST_DICOM_WORKLIST);
        dwl->SetSource(CSource(L"WLM", L"ris", 2005u));
        CGKey dwlKey;
        ASSERT_TRUE(dwlKey.Open(worklists, L"1.2.999.9", true));
        // The definition's UID and the name of the key it is saved under are the same text.
        dwl->SetUID(CGUID(L"1.2.999.9"));
        ASSERT_TRUE(dwl->Save(&dwlKey));
    }
    void TearDown() override {
        // The runner is static and the tests' lambdas refer to their own locals, so one left in
        // place would reach into a test that has ended.
        CDlgConfigList::SetEditDialogRunner(nullptr);
        // TearDown also runs when an assertion ended SetUp early, and then there may be no bundle
        // to remove.
        if (m_bundle) NUi::RemoveResourceBundle(m_bundle.get());
        CQtDialogTest::TearDown();
    }
    // Posted, not sent, so the step returns before the button acts. These presses end a dialog or
    // open a message box, and a sent message would not return until that box was closed, which is
    // the next step's work.
    static void PressLater(CWnd* dialog, int id) {
        dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
    }
    // The main dialog once it shows, with the tab of index current.
    std::function<bool()> OpenTab(int index) {
        // The step answers false while the dialog is not there yet, so later steps must not rely
        // on m_main until it has answered true. The index counts tabs and pages alike: 0 is the
        // General page, 2 the DICOM worklists, 3 the internal lists.
        return [this, index] {
            m_main = dynamic_cast<CDlgConfigMain*>(NTest::ShownDialog(CDlgConfigMain::kTemplate));
            if (!m_main) return false;
            auto* tabs = dynamic_cast<CTabCtrl*>(m_main->GetDlgItem(CDlgConfigMain::kTabControl));
            tabs->SetCurSel(index);
            // Selecting a tab by code sends no TCN_SELCHANGE in Win32, so the dialog is told by
            // hand; without this it would not show the page or fill its list.
            NMHDR note{tabs->m_hWnd, static_cast<UINT_PTR>(CDlgConfigMain::kTabControl), TCN_SELCHANGE};
            m_main->SendMessage(WM_NOTIFY, CDlgConfigMain::kTabControl, reinterpret_cast<LPARAM>(&note));
            return true;
        };
    }
    // A step: the shown message box's text and caption read, the box closed.
    static std::function<bool()> ReadAndCloseBox(std::string* text, std::string* caption) {
        // The step only keeps the two pointers, so the strings have to live until the modal call
        // returns.
        return [text, caption] {
            CWnd* box = ShownMessageBox();
            if (!box) return false;
            *text = TextOf(box->GetDlgItem(1001));
            *caption = TextOf(box);
            box->SendMessage(WM_CLOSE);
            return true;
        };
    }
    // Needs m_main, and is called from steps only, while the dialog shows.
    CDlgConfig* Page(int index) const { return m_main->GetPages()[static_cast<std::size_t>(index)]; }
    // Null for a page without a list, so page must be one of the list pages.
    CListCtrl* List(int page) const { return dynamic_cast<CListCtrl*>(Page(page)->GetDlgItem(CDlgConfigList::kList)); }
    // One string per row: description, second column and item data, as in "RIS worklist | ris | 5"
    // for a definition at place 5 of the working copy.
    std::vector<std::string> Rows(int page) const {
        std::vector<std::string> rows;
        CListCtrl* list = List(page);
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemText(i, 0).ToUtf8() + " | " + list->GetItemText(i, 1).ToUtf8() + " | " +
                           std::to_string(list->GetItemData(i)));
        return rows;
    }
    // Sets the state of every row, so an earlier selection is cleared as well. A text that matches
    // no row, such as "", leaves nothing selected.
    void Select(int page, const std::string& description) {
        CListCtrl* list = List(page);
        for (int i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, list->GetItemText(i, 0).ToUtf8() == description ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    // Sent, so the button's work is done on return and the rows can be read at once. A press that
    // brings up a message box goes through PressLater instead.
    void Press(int page, int id) {
        Page(page)->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                reinterpret_cast<LPARAM>(Page(page)->GetDlgItem(id)->m_hWnd));
    }
    // Lists every stored value in order of its row id, so a value deleted and written again with
    // the same data would show as well. quote() keeps text, numbers and blobs apart. A key without
    // values does not appear.
    std::string Store() {
        return Sql("SELECT k.name, v.name, quote(v.data) FROM vals v JOIN keys k ON v.key = k.id ORDER BY v.id");
    }
    // Sorted, so that only the set of descriptions is compared and not their order.
    static std::vector<std::string> Descriptions(const RGR<IRisMetaListItem>& lists) {
        std::vector<std::string> out;
        for (const auto& item : lists) out.push_back(item->GetDescription().ToUtf8());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::shared_ptr<const NUi::CResourceBundle> m_bundle;
    // Not owned; OpenTab sets it anew each time.
    CDlgConfigMain* m_main = nullptr;
};

using ConfigDialog = ConfigTest;

TEST_F(ConfigDialog, TheDicomTabListsOnlyDicomWorklistsAndOkStoresSettingsAndDefinitions) {
    CImplementation implementation(KeyPath());
    std::vector<std::string> beforeTab, dicomRows, internalRows;
    Steps({[&] {
               // OpenTab makes a step, which is run here on the spot; while it answers false this
               // step does too, and nothing below is touched.
               if (!OpenTab(0)()) return false;
               beforeTab = Rows(2); // filled when its tab is first shown
               return true;
           },
           [&] {
               OpenTab(2)();
               dicomRows = Rows(2);
               OpenTab(3)();
               internalRows = Rows(3);
               OpenTab(0)();
               Page(0)->CheckDlgButton(CDlgConfigGeneral::kTranslateCheck, 1);
               Page(0)->CheckDlgButton(CDlgConfigGeneral::kAuditCheck, 1);
               // Last in the step, after both pages were read and both boxes checked, since it
               // ends the dialog.
               PressLater(m_main, IDOK);
               return true;
           }});
    EXPECT_TRUE(implementation.ConfigureDll(nullptr));
    EXPECT_TRUE(beforeTab.empty());
    // Item data: the place in the working copy, not the row.
    const RGR<IRisMetaListItem>& lists = implementation.GetWorklists();
    // Stays -1 if the worklist is not found, which the check for more than 0 catches. That check
    // also makes sure that its place differs from its row, which is 0, or the two could not be
    // told apart.
    int dicomIndex = -1;
    for (int i = 0; i < lists.GetSize(); ++i)
        if (lists[i]->GetDescription() == L"RIS worklist") dicomIndex = i;
    EXPECT_EQ(dicomRows, std::vector<std::string>{"RIS worklist | ris | " + std::to_string(dicomIndex)});
    EXPECT_GT(dicomIndex, 0);
    // Today, Unread and Unverified; the two local lists and the DICOM worklist are not on this
    // page.
    EXPECT_EQ(internalRows.size(), 3u);
    EXPECT_FALSE(implementation.IsModified()) << "saved";
    // The two boxes that were checked are stored as 1, while CheckAccess, which was not touched,
    // stays 0.
    EXPECT_EQ(Sql("SELECT v.name || '=' || v.data FROM vals v JOIN keys k ON v.key = k.id WHERE k.name = "
                  "'Lumivue Default' AND v.name IN ('Translate', 'AuditLog', 'CheckAccess', 'PatientPriorState') "
                  "ORDER BY v.name"),
              "AuditLog=1\nCheckAccess=0\nPatientPriorState=AUTHORIZED\nTranslate=1");
    // The five defaults and the worklist added by SetUp, each under a key of its own.
    EXPECT_EQ(Sql("SELECT count(*) FROM keys WHERE parent = (SELECT id FROM keys WHERE name = 'Worklists')"), "6");
}

TEST_F(ConfigDialog, CancelAfterAddDeleteAndModifyLeavesStoreAndDefinitionsAsTheyWere) {
    CImplementation implementation(KeyPath());
    RGR<IRisMetaListItem> before;
    // Holding references keeps the definitions alive, so the same address afterwards means the
    // same object and not a new one in its place.
    for (const auto& item : implementation.GetWorklists()) before.Add(item.get());
    const std::string stored = Store();
    std::vector<CString> edited;
    // Stands in for the edit dialog: it changes the definition it is given and answers as if OK
    // had been pressed.
    CDlgConfigList::SetEditDialogRunner([&](CWnd*, CMetaListItem* definition, const RGR<IRisMetaListItem>&) {
        edited.push_back(definition->GetDescription());
        // An empty description marks the definition that Add has just made; Modify comes with the
        // one selected.
        definition->SetDescription(definition->GetDescription().IsEmpty() ? CString(L"Added") : CString(L"Edited"));
        return static_cast<INT_PTR>(IDOK);
    });
    std::vector<std::string> rows;
    Steps({OpenTab(3), [&] {
               // Of Today, Unread and Unverified the first becomes Edited, the second goes and
               // Added joins at the end, which leaves Edited, Unverified, Added.
               Select(3, "Today");
               Press(3, CDlgConfigList::kModifyButton);
               Select(3, "Unread");
               Press(3, CDlgConfigList::kDeleteButton);
               Press(3, CDlgConfigList::kAddButton);
               for (const std::string& row : Rows(3)) rows.push_back(row.substr(0, row.find(" |")));
               PressLater(m_main, IDCANCEL);
               return true;
           }});
    EXPECT_FALSE(implementation.ConfigureDll(nullptr));
    // Two entries only: deleting opens no editor.
    EXPECT_EQ(edited, (std::vector<CString>{L"Today", L""}));
    EXPECT_EQ(rows, (std::vector<std::string>{"Edited", "Unverified", "Added"}));
    EXPECT_EQ(Store(), stored);
    const RGR<IRisMetaListItem>& after = implementation.GetWorklists();
    ASSERT_EQ(after.GetSize(), before.GetSize());
    // Compares pointers: the dialog must have edited copies, and Cancel must not have put them in
    // place of the originals.
    for (int i = 0; i < after.GetSize(); ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(Descriptions(after), (std::vector<std::string>{"Local Patients", "Local Studies", "RIS worklist", "Today",
                                                             "Unread", "Unverified"}));
    EXPECT_FALSE(implementation.IsModified());
}

TEST_F(ConfigDialog, CopiesGetNewUidsCopyWithoutSelectionWarnsUnderModifyAndADoubleClickEdits) {
    CImplementation implementation(KeyPath());
    std::vector<std::string> opened;
    CDlgConfigList::SetEditDialogRunner([&](CWnd*, CMetaListItem* definition, const RGR<IRisMetaListItem>&) {
        opened.push_back(definition->GetDescription().ToUtf8() + " " + definition->GetUID().ToString().ToUtf8());
        // Answers Cancel, so the runner records what was opened and changes nothing.
        return static_cast<INT_PTR>(IDCANCEL);
    });
    std::vector<std::string> copies;
    std::string boxText, boxCaption;
    Steps({OpenTab(3),
           [&] {
               Select(3, "Today");
               Press(3, CDlgConfigList::kCopyButton);
               // Selected again, so that the second copy is made from Today too, whatever the
               // first one left selected.
               Select(3, "Today");
               Press(3, CDlgConfigList::kCopyButton);
               // The rows do not show UIDs, so they are read from the working copy. Both copies
               // bear the same description, and only the UID tells them apart.
               for (const auto& item : m_main->GetWorkingCopy())
                   if (item->GetDescription() == L"Today Copy") copies.push_back(item->GetUID().ToString().ToUtf8());
               Select(3, "Unverified");
               // A double click reaches the page as a notification from its list, so it is sent as
               // one, with the row selected beforehand.
               NMHDR note{List(3)->m_hWnd, static_cast<UINT_PTR>(CDlgConfigList::kList), NM_DBLCLK};
               Page(3)->SendMessage(WM_NOTIFY, CDlgConfigList::kList, reinterpret_cast<LPARAM>(&note));
               Select(3, "");
               // Without a selection this brings up the message box, which the next step reads and
               // closes.
               PressLater(Page(3), CDlgConfigList::kCopyButton);
               return true;
           },
           ReadAndCloseBox(&boxText, &boxCaption),
           [&] {
               // Waits until the box is gone before the main dialog is cancelled.
               if (ShownMessageBox()) return false;
               PressLater(m_main, IDCANCEL);
               return true;
           }});
    EXPECT_FALSE(implementation.ConfigureDll(nullptr));
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_NE(copies[0], "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319374");
    // A single entry shows that copying opened no editor and that the double click opened the
    // selected definition.
    EXPECT_EQ(opened, std::vector<std::string>{"Unverified 1.2.999.31.4107.1.19990617012.100.16.19990709.9122319394"});
    EXPECT_EQ(boxText, "No selection available");
    EXPECT_EQ(boxCaption, "Modify");
}

// The General page with and without administrator rights (the second run
// of this suite is made as an unprivileged user).
using ConfigGeneral = ConfigTest;

TEST_F(ConfigGeneral, APriorStateNotAmongTheStatesSelectsTheLastAndAdministratorControlsFollowTheRights) {
    CImplementation implementation(KeyPath());
    // Set before the dialog opens, so the combo box is filled while the current state matches none
    // of its entries.
    CImplementation::SetPatientPriorState(L"NOT A STATE");
    // The box shows display texts; the stored state is the DICOM value.
    NVevavAzo::AddTranslation(NDcm::CTag(0x0032000A), L"AUTHORIZED", L"Authorized");
    CImplementation::SetUsePatientPriorState(true);
    std::string shownState;
    std::vector<int> enabled;
    Steps({OpenTab(0), [&] {
               CWnd* combo = Page(0)->GetDlgItem(CDlgConfigGeneral::kPriorStateCombo);
               // The checks below list the results in this order. Controls 1000 and 1051 are
               // enabled for everybody, the four between them for administrators only.
               shownState = TextOf(combo);
               for (int id : {1000, 1006, 3, 1007, 1069, 1051})
                   enabled.push_back(Page(0)->GetDlgItem(id)->IsWindowEnabled() ? 1 : 0);
               PressLater(m_main, IDOK);
               return true;
           }});
    EXPECT_TRUE(implementation.ConfigureDll(nullptr));
    EXPECT_EQ(shownState, "Authorized");
    // OK stores what the box showed, so the unknown state is replaced, and by the DICOM value
    // rather than the display text.
    EXPECT_EQ(CImplementation::GetPatientPriorState(), L"AUTHORIZED");
    if (CGSecurity::IsAdministrator())
        EXPECT_EQ(enabled, (std::vector<int>{1, 1, 1, 1, 1, 1}));
    else
        EXPECT_EQ(enabled, (std::vector<int>{1, 0, 0, 0, 0, 1}));
}

using AccessScriptEditor = ConfigTest;

TEST_F(AccessScriptEditor, TemplateAndAFalseRulePassTheTestAndASyntaxErrorIsShown) {
    const CString lines = CDlgScript::ScriptTemplate();
    // 17 line breaks make 18 lines, as the text does not end with a break.
    EXPECT_EQ(std::count(lines.Str().begin(), lines.Str().end(), L'\n'), 17);
    // The comment line has 20 characters and its break two, so the 23rd is the first letter of the
    // function.
    EXPECT_EQ(lines.Left(23), L"//  Rule::Evaluate()\r\nf");
    EXPECT_NE(lines.Find(L"\t// var uidStudy    = dcmset.GetValue(0x0020000d);\r\n"), -1);
    EXPECT_EQ(lines.Right(4), L"\r\n};");

    const struct {
        const wchar_t* script;
        // Whether the script can be run, not what its rule answers: a rule returning false passes.
        // A script that lacks Rule::Evaluate fails even though its syntax is right.
        bool passes;
    } cases[] = {
        {nullptr, true},
        {L"function Rule::Evaluate()\r\n{\r\n\treturn false;\r\n};", true},
        {L"function Rule::Evaluate()\r\n{\r\n\treturn dcmset.GetValue(0x00100020) == 'PatientID' &&\r\n"
         L"\t\tdcmset.GetValue(0x31091029) == 'ACCESS';\r\n};",
         true},
        {L"function Rule::Evaluate()\r\n{\r\n\treturn (;\r\n};", false},
        {L"function Other() { return true; }", false},
    };
    for (const auto& c : cases) {
        // A marker: a failed test must replace it with an error text, neither leaving it nor
        // emptying it.
        CString error = L"unchanged";
        const CString script = c.script ? CString(c.script) : lines;
        EXPECT_EQ(CDlgScript::TestAccessScript(script, &error), c.passes) << script.ToUtf8() << error.ToUtf8();
        if (!c.passes) {
            EXPECT_FALSE(error.IsEmpty() || error == L"unchanged") << script.ToUtf8();
        }
    }

    // In the dialog: the template for an empty script, and the error text after two line breaks.
    CString expectedError;
    const CString broken = L"function Rule::Evaluate()\r\n{\r\n\treturn (;\r\n};";
    // The engine's own error text is fetched here, so that the box can be compared with it without
    // spelling it out.
    CDlgScript::TestAccessScript(broken, &expectedError);
    CDlgScript dialog(nullptr, CString());
    std::string shown, boxText, boxCaption;
    Steps({[&] {
               CWnd* d = NTest::ShownDialog(CDlgScript::kTemplate);
               if (!d) return false;
               shown = TextOf(d->GetDlgItem(CDlgScript::kScriptEdit));
               // Replaces the template that the empty script brought up, after that was read into
               // shown.
               d->GetDlgItem(CDlgScript::kScriptEdit)->SetWindowText(broken);
               PressLater(d, CDlgScript::kTestButton);
               return true;
           },
           ReadAndCloseBox(&boxText, &boxCaption),
           [&] {
               // The editor can take OK only once the box over it has closed.
               if (ShownMessageBox()) return false;
               PressLater(NTest::ShownDialog(CDlgScript::kTemplate), IDOK);
               return true;
           }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, lines.ToUtf8());
    EXPECT_EQ(boxText, "Script contains errors\n\n" + expectedError.ToUtf8());
    EXPECT_EQ(boxCaption, "Script validation");
    EXPECT_EQ(dialog.GetScript(), broken) << "kept, and saved untested";
}

// Waits out the script host's time-out.
TEST(AccessScriptTimeout, AnEndlessRuleEndsAtTheTimeOutWithAnError) {
    // No fixture is needed, as the script check works without dialog or store. The loop never ends
    // by itself, so that the call returns at all shows the time-out at work; it must count as a
    // failure with a text to show.
    CString error;
    EXPECT_FALSE(CDlgScript::TestAccessScript(L"function Rule::Evaluate()\r\n{\r\n\twhile (true) {}\r\n};", &error));
    EXPECT_FALSE(error.IsEmpty());
}

} // namespace
