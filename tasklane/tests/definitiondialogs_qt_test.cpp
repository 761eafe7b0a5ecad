// The edit dialogs of list definitions over Qt's offscreen platform: the
// DICOM worklist dialog's checks in their order and its association test
// against DCMTK's wlmscpfs; the list type a patient/study list gets from
// its sources; the internal worklist dialog's pages, its field dialog and
// Cancel. The source dialog is replaced by a stand-in that says what the
// user would have chosen.
#include "qt_dialog_fixture.h"
#include "dialogtesting.h"

#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagstream/set.h"
#include "tagstream/value.h"
#include "tagwidgets/dlgping.h"
#include "tagwidgets/edittag.h"
#include "tasklane/config/dlgconfigsimple.h"
#include "tasklane/config/dlgmodifydwl.h"
#include "tasklane/config/dlgmodifyfield.h"
#include "tasklane/config/dlgmodifylvwl.h"
#include "tasklane/config/dlgmodifylvwlpages.h"
#include "tasklane/config/dlgmodifysource.h"
#include "tasklane/config/dlgmodifypsl.h"
#include "tasklane/config/sourceeditor.h"
#include "tasklane/lists/metalistdwl.h"
#include "tasklane/lists/metalistlvwl.h"
#include "tasklane/lists/metalistpsl.h"
#include "tasklane/sources/source.h"
#include "testsupport/tempdir.h"

#include "platform/ui/commctrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using CStep = std::function<bool()>;

using NTaskLaneTest::ShownMessageBox;
using NTaskLaneTest::TextOf;

// Posts the click instead of sending it, so the handler runs later from the dialog's own message
// loop. A step can therefore return before the dialog ends, raises a message box or opens a nested
// modal dialog. The control must exist on the given window, as GetDlgItem's result is
// dereferenced; for a control on a tab page, pass the page and not the frame.
void Press(CWnd* dialog, int id) {
    dialog->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
}

// Sets the text synchronously, so a step may read back what the dialog made of the change in its
// next line, as the Test button checks do.
void SetText(CWnd* dialog, int id, const wchar_t* text) { dialog->GetDlgItem(id)->SetWindowText(text); }

// Two definitions whose descriptions differ only in case, and the one a test edits.
struct SWorkingCopy {
    // "Today" and "today" sit side by side in the list, so a new description such as "TODAY"
    // clashes with both once case is ignored.
    ref_ptr<CMetaListItemPSL> today{new CMetaListItemPSL()};
    ref_ptr<CMetaListItemLVWL> lower{new CMetaListItemLVWL()};
    RGR<IRisMetaListItem> all;
    // The edited definition is itself in the list, so a dialog's check for a taken description has
    // to leave it out; otherwise confirming an unchanged description would be refused.
    SWorkingCopy(IRisMetaListItem* edited) {
        today->SetDescription(L"Today");
        lower->SetDescription(L"today");
        all.Add(today.get());
        all.Add(lower.get());
        all.Add(edited);
    }
};

class DefinitionDialogTest : public NTest::CQtDialogTest {
protected:
    void SetUp() override {
        CQtDialogTest::SetUp();
        // The address of a function inside each library yields the path of the loaded module, and
        // its language bundle is expected in the same folder. The test thus does not depend on the
        // working directory.
        const fs::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&NSourceEditor::SetEditor)).ToUtf8();
        const fs::path widgets =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&NVevavAzo::CDlgPing::GetAETitleFromRegistry))
                .ToUtf8();
        for (const fs::path& file : {lib.parent_path() / "TaskLane_en-us.lvlang",
                                     widgets.parent_path() / "TagWidgets_en-us.lvlang"}) {
            // A bundle that fails to load ends the set-up here with the loader's message, instead
            // of letting a later dialog step fail without a clear cause.
            CString error;
            auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(file.string()), &error);
            ASSERT_TRUE(bundle) << error.ToUtf8();
            NUi::AddResourceBundle(bundle);
            // Kept because TearDown removes bundles by pointer; a bundle left registered would
            // still be there for the next test.
            m_bundles.push_back(bundle);
        }
        CGUID::InitGenerator(OSTREL_UID_APPL_LUMIVUE, L"119");
        // Stands in for the source dialog. Each opening notes the list kind it was given, then
        // takes the front entry of m_nextSources as the user's choice and answers OK. With the
        // queue empty it answers Cancel and leaves the source untouched. The lambda holds the
        // fixture's this pointer, so it must not stay installed beyond the test.
        NSourceEditor::SetEditor([this](CWnd*, CSource* source, int listKind) {
            m_sourceKinds.push_back(listKind);
            // The casts here and below give both return statements one type, which the lambda's
            // deduced return type requires.
            if (m_nextSources.empty()) return static_cast<INT_PTR>(IDCANCEL);
            source->SetString(m_nextSources.front());
            m_nextSources.erase(m_nextSources.begin());
            return static_cast<INT_PTR>(IDOK);
        });
    }
    // The editor goes first, since its lambda points into this fixture.
    void TearDown() override {
        NSourceEditor::SetEditor(nullptr);
        for (auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        CQtDialogTest::TearDown();
    }
    // A step: the shown message box read ("text | caption"), then closed.
    CStep ReadBox(std::string* box) {
        // Returning false means the box is not up yet and the step has not been done. The string
        // behind the pointer must outlive DoModal, because the step writes to it while the dialog
        // runs.
        return [box] {
            CWnd* shown = ShownMessageBox();
            if (!shown) return false;
            *box = TextOf(shown->GetDlgItem(1001)) + " | " + TextOf(shown);
            // Sent and not posted, so the box has handled the close request before the step
            // reports that it is done.
            shown->SendMessage(WM_CLOSE);
            return true;
        };
    }
    // A step: acts on the dialog of the template once it shows (and no box does).
    static CStep On(UINT templateId, std::function<void(CDialog*)> action) {
        // The message box test matters after a press that raises a box: the dialog behind it is
        // still shown, and without the test the next action could run on it too early. The
        // template ID and the action are copied into the step, but what the action captures by
        // reference must live until DoModal returns.
        return [templateId, action] {
            CDialog* dialog = NTest::ShownDialog(templateId);
            if (!dialog || ShownMessageBox()) return false;
            action(dialog);
            return true;
        };
    }
    // Just presses the given button, so it serves for buttons that do not close the dialog as
    // well, for instance Add, which opens a nested one.
    static CStep Close(UINT templateId, int button) {
        return On(templateId, [button](CDialog* d) { Press(d, button); });
    }

    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    // Answers for the coming openings of the source dialog, used from the front; one opening takes
    // one entry.
    std::vector<CString> m_nextSources;
    std::vector<int> m_sourceKinds;
};

// DICOM worklist dialog.

using DicomWorklistDialog = DefinitionDialogTest;

// Each row of the table gets one check to fail, and the first three rows leave later fields wrong
// too, so the box that appears proves the order: AE title, description present, description
// unique, host name, port. A last run with valid fields then proves that OK writes them.
TEST_F(DicomWorklistDialog, ChecksRunInTheirOrderAndOkWritesADicomSource) {
    ref_ptr<CMetaListItemDWL> item(new CMetaListItemDWL());
    item->SetDescription(L"RIS worklist");
    item->SetSource(CSource(L"", L"", 0u));
    SWorkingCopy working(item.get());
    const struct {
        // Row one leaves description and host empty as well, yet the AE title is reported. Row
        // three has a taken description and an empty host, and the description is reported. Rows
        // four and five use the definition's own description in other case, which passes, so the
        // checks get as far as host and port.
        const wchar_t *description, *aeTitle, *host, *port;
        std::string box;
        int focus;
    } cases[] = {
        {L"", L"", L"", L"0", "Field AE Title must be filled | Add/Modify", CDlgModifyDWL::kAETitleEdit},
        {L"", L"WLM", L"", L"0", "Field Description must be filled | Add/Modify", CDlgModifyDWL::kDescriptionEdit},
        {L"TODAY", L"WLM", L"", L"0", "Description already exists | Add/Modify", CDlgModifyDWL::kDescriptionEdit},
        {L"ris WORKLIST", L"WLM", L"", L"104", "Field Hostname must be filled | Add/Modify", CDlgModifyDWL::kHostnameEdit},
        {L"ris WORKLIST", L"WLM", L"ris", L"", "Field Port number must be filled | Add/Modify", CDlgModifyDWL::kPortEdit},
    };
    for (const auto& c : cases) {
        std::string box;
        int focus = 0;
        // A new dialog for each row over the same definition: had a cancelled run written
        // anything, the checks after the loop would see it.
        CDlgModifyDWL dialog(nullptr, item, &working.all);
        Steps({On(CDlgModifyDWL::kTemplate,
                  [&](CDialog* d) {
                      SetText(d, CDlgModifyDWL::kDescriptionEdit, c.description);
                      SetText(d, CDlgModifyDWL::kAETitleEdit, c.aeTitle);
                      SetText(d, CDlgModifyDWL::kHostnameEdit, c.host);
                      SetText(d, CDlgModifyDWL::kPortEdit, c.port);
                      Press(d, IDOK);
                  }),
               ReadBox(&box), On(CDlgModifyDWL::kTemplate, [&](CDialog* d) {
                   // Read after the box has closed, when the dialog should have put the focus on
                   // the field at fault. GetFocus may give null, and 0 then stands for no control.
                   CWnd* focused = CWnd::GetFocus();
                   focus = focused ? focused->GetDlgCtrlID() : 0;
                   Press(d, IDCANCEL);
               })});
        // DoModal runs the steps listed above and returns once the last one has pressed Cancel.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(box, c.box) << CString(c.description).ToUtf8();
        EXPECT_EQ(focus, c.focus) << c.box;
    }
    // Cancelled every time: only the type, set on opening, changed.
    EXPECT_EQ(item->GetType(), RIS_LIST_DICOM_WORKLIST);
    // The rows typed other descriptions and hosts, so the old values here show that refused input
    // stayed in the dialog.
    EXPECT_EQ(item->GetDescription(), L"RIS worklist");
    EXPECT_EQ(item->GetSource().GetType(), L"DICOM");
    EXPECT_EQ(item->GetSource().GetHostname(), L"");

    // Its own description, in other case, passes. The node's values show on opening.
    item->SetSource(CSource(L"OLDAE", L"old.example", 4242u));
    std::string type, shown;
    CDlgModifyDWL dialog(nullptr, item, &working.all);
    // The fields are read before they are overwritten in the same step, so the text collected is
    // what the dialog loaded from the definition.
    Steps({On(CDlgModifyDWL::kTemplate, [&](CDialog* d) {
        type = TextOf(d->GetDlgItem(CDlgModifyDWL::kTypeCombo));
        for (int id : {CDlgModifyDWL::kDescriptionEdit, CDlgModifyDWL::kAETitleEdit, CDlgModifyDWL::kHostnameEdit,
                       CDlgModifyDWL::kPortEdit})
            shown += TextOf(d->GetDlgItem(id)) + " ";
        SetText(d, CDlgModifyDWL::kDescriptionEdit, L"RIS Worklist");
        SetText(d, CDlgModifyDWL::kAETitleEdit, L"WLMSCP");
        SetText(d, CDlgModifyDWL::kHostnameEdit, L"ris.example");
        SetText(d, CDlgModifyDWL::kPortEdit, L"2005");
        Press(d, IDOK);
    })});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(type, "DICOM Modality Worklist");
    // Each field is followed by a space, hence the one at the end.
    EXPECT_EQ(shown, "RIS worklist OLDAE old.example 4242 ");
    EXPECT_EQ(item->GetDescription(), L"RIS Worklist");
    // Compared in the stored string form, which covers AE title, host and port together.
    EXPECT_EQ(item->GetSource().GetString(), CSource(L"WLMSCP", L"ris.example", 2005u).GetString());
}

// Runs the dialog's Test button against a real worklist server. The first half follows the
// button's enabled state as the node fields are filled and cleared; the second reads the report
// that the ping dialog gives.
TEST_F(DicomWorklistDialog, TestFollowsTheNodeFieldsAndWlmscpfsAcceptsTheWorklistContext) {
    ASSERT_EQ(NTest::Run("command -v wlmscpfs >/dev/null"), 0) << "wlmscpfs is needed: scripts/deps.sh installs it";
    NTest::CTempDir dir;
    // wlmscpfs looks for a folder named after the called AE title below its data path, so this
    // name must match the AE title typed into the dialog below.
    fs::create_directories(dir / "WLMSCP");
    const unsigned port = NNetTest::FreePort();
    NNetTest::CProcess scp({"wlmscpfs", "-dfp", dir.Path(), std::to_string(port)}, dir / "wlmscpfs.log");
    // The server starts as a separate process; without this wait the Test button could try to
    // connect before the port is open.
    ASSERT_TRUE(NNetTest::WaitListening(port));
    // The workstation's own AE title, and the user's own DICOM settings that the test reads.
    CGKey machine;
    ASSERT_TRUE(machine.OpenVestral(L"DICOM", true));
    ASSERT_TRUE(machine.SetTagCString(L"AETitle", L"LUMIVUE"));
    CGKey user;
    ASSERT_TRUE(user.OpenRemote(HKEY_CURRENT_USER, CGKey::GetKeyVestralPrefix() + L"\\DICOM", true));

    ref_ptr<CMetaListItemDWL> item(new CMetaListItemDWL());
    item->SetSource(CSource(L"", L"", 0u));
    // With no other definitions the description check has nothing to clash with, and this test
    // never presses OK anyway.
    RGR<IRisMetaListItem> none;
    std::vector<int> enabled;
    std::string result;
    CDlgModifyDWL dialog(nullptr, item, &none);
    // Notes the Test button's state at the moment of the call. The five calls below give 0 with
    // empty fields, 0 with host and port but no AE title, 1 with all three, 0 once the port is
    // cleared and 1 when it is back.
    auto testEnabled = [&](CDialog* d) { enabled.push_back(d->GetDlgItem(CDlgModifyDWL::kTestButton)->IsWindowEnabled()); };
    Steps({On(CDlgModifyDWL::kTemplate,
              [&](CDialog* d) {
                  testEnabled(d);
                  SetText(d, CDlgModifyDWL::kHostnameEdit, L"127.0.0.1");
                  SetText(d, CDlgModifyDWL::kPortEdit, std::to_wstring(port).c_str());
                  testEnabled(d);
                  SetText(d, CDlgModifyDWL::kAETitleEdit, L"WLMSCP");
                  testEnabled(d);
                  SetText(d, CDlgModifyDWL::kPortEdit, L"");
                  testEnabled(d);
                  SetText(d, CDlgModifyDWL::kPortEdit, std::to_wstring(port).c_str());
                  testEnabled(d);
                  Press(d, CDlgModifyDWL::kTestButton);
              }),
           On(NVevavAzo::CDlgPing::kTemplate,
              [&](CDialog* d) {
                  // This step runs once, when the ping dialog is first seen, so the result text
                  // has to be in its edit by then.
                  result = TextOf(d->GetDlgItem(NVevavAzo::CDlgPing::kResultEdit));
                  // Posted, so the action returns before the ping dialog starts to close.
                  d->PostMessage(WM_CLOSE);
              }),
           Close(CDlgModifyDWL::kTemplate, IDCANCEL)});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(enabled, (std::vector<int>{0, 0, 1, 0, 1}));
    EXPECT_NE(result.find("accepted the association"), std::string::npos) << result;
    const auto accepted = result.find("Accepted presentation contexts (");
    ASSERT_NE(accepted, std::string::npos) << result;
    const auto worklist = result.find("1.2.840.10008.5.1.4.31 (Modality Worklist Information Model - FIND)");
    EXPECT_GT(worklist, accepted) << result;
    const auto rejected = result.find("Rejected presentation contexts (");
    if (rejected != std::string::npos) {
        EXPECT_LT(worklist, rejected) << result;
    }
}

// Patient/study list dialog.

TEST(PatientStudyListType, FollowsTheKindAndTheSources) {
    // Local beside DICOM gives 10 for a patient list and 11 for a study list; no sources at all
    // give 0 and 1, the same as the KXS patient list and the Local study list. A list with
    // OSTREL_QR as its source gives -1 for both kinds.
    const struct {
        int kind;
        std::vector<const wchar_t*> sources;
        int type;
    } cases[] = {
        {CDlgModifyPSL::kPatientList, {L"Local", L"DICOM"}, 10},
        {CDlgModifyPSL::kStudyList, {L"Local", L"DICOM"}, 11},
        {CDlgModifyPSL::kPatientList, {L"DICOM_VOLUME"}, 4},
        {CDlgModifyPSL::kStudyList, {L"PACS"}, 5},
        {CDlgModifyPSL::kStudyList, {L"Archeon"}, 5},
        {CDlgModifyPSL::kPatientList, {L"KXS"}, 0},
        {CDlgModifyPSL::kStudyList, {L"Local"}, 1},
        {CDlgModifyPSL::kPatientList, {L"OSTREL_QR"}, -1},
        {CDlgModifyPSL::kStudyList, {L"OSTREL_QR"}, -1},
        {CDlgModifyPSL::kPatientList, {}, 0},
        {CDlgModifyPSL::kStudyList, {}, 1},
    };
    for (const auto& c : cases) {
        RGQ<CSource> sources;
        std::string names;
        for (const wchar_t* type : c.sources) {
            // The list takes ownership of each source, so it is built in a unique_ptr and moved
            // in; it must not be used through this variable afterwards.
            auto source = std::make_unique<CSource>();
            source->SetType(type);
            sources.Add(std::move(source));
            names += CString(type).ToUtf8() + " ";
        }
        // ListTypeFor needs no dialog window, so the table calls it directly. The cast allows a
        // comparison with plain numbers, -1 included.
        EXPECT_EQ(static_cast<int>(CDlgModifyPSL::ListTypeFor(c.kind, sources)), c.type) << c.kind << " " << names;
    }
}

using PatientStudyListDialog = DefinitionDialogTest;

// One run of the dialog meets five refusals in turn, then adds two sources, deletes one, cancels a
// change to the other and confirms. The definition is looked at after OK, when it must hold just
// what the dialog's list showed last.
TEST_F(PatientStudyListDialog, ChecksSourcesEditedInACopyAndTheTypeStoredOnOk) {
    ref_ptr<CMetaListItemPSL> item(new CMetaListItemPSL());
    SWorkingCopy working(item.get());
    const CString dicom = CSource(L"QR", L"pacs", 104u).GetString();
    // Two entries for the two Add presses. The third opening, from Modify, finds the queue empty
    // and is thereby cancelled.
    m_nextSources = {dicom, dicom};
    // Sized in advance because the steps keep pointers to its elements; growing the vector later
    // would leave those pointers dangling.
    std::vector<std::string> boxes(5);
    std::vector<std::string> lines;
    std::string selectedKind;
    CDlgModifyPSL dialog(nullptr, item, &working.all);
    // Looks the list box up on each call, as the window exists only while the dialog runs.
    auto list = [](CDialog* d) { return dynamic_cast<CListBox*>(d->GetDlgItem(CDlgModifyPSL::kSourceList)); };
    Steps({On(CDlgModifyPSL::kTemplate,
              [&](CDialog* d) {
                  // Read before anything is chosen, so it is the kind the dialog preselects.
                  selectedKind = TextOf(d->GetDlgItem(CDlgModifyPSL::kTypeCombo));
                  SetText(d, CDlgModifyPSL::kDescriptionEdit, L"");
                  Press(d, IDOK);
              }),
           ReadBox(&boxes[0]), On(CDlgModifyPSL::kTemplate, [&](CDialog* d) {
               SetText(d, CDlgModifyPSL::kDescriptionEdit, L"TODAY");
               Press(d, IDOK);
           }),
           ReadBox(&boxes[1]), On(CDlgModifyPSL::kTemplate, [&](CDialog* d) {
               // A free description takes the run past both description checks to the one for
               // sources, of which there are none yet.
               SetText(d, CDlgModifyPSL::kDescriptionEdit, L"Remote patients");
               Press(d, IDOK);
           }),
           ReadBox(&boxes[2]), On(CDlgModifyPSL::kTemplate, [&](CDialog* d) { Press(d, CDlgModifyPSL::kDeleteButton); }),
           ReadBox(&boxes[3]), On(CDlgModifyPSL::kTemplate, [&](CDialog* d) { Press(d, CDlgModifyPSL::kModifyButton); }),
           ReadBox(&boxes[4]), On(CDlgModifyPSL::kTemplate,
                                  [&](CDialog* d) {
                                      // The kind's value doubles as the index of its combo box
                                      // entry. Changing from the preselected study list lets the
                                      // stored type prove that the choice was used.
                                      dynamic_cast<CComboBox*>(d->GetDlgItem(CDlgModifyPSL::kTypeCombo))
                                          ->SetCurSel(CDlgModifyPSL::kPatientList);
                                      Press(d, CDlgModifyPSL::kAddButton);
                                  }),
           On(CDlgModifyPSL::kTemplate, [&](CDialog* d) { Press(d, CDlgModifyPSL::kAddButton); }),
           On(CDlgModifyPSL::kTemplate,
              [&](CDialog* d) {
                  if (list(d)->GetCount() != 2) return;
                  // The second goes; the source dialog of Modify is cancelled.
                  list(d)->SetCurSel(1);
                  Press(d, CDlgModifyPSL::kDeleteButton);
              }),
           On(CDlgModifyPSL::kTemplate,
              [&](CDialog* d) {
                  // Selects the remaining source so that Modify opens the source dialog this time,
                  // instead of the box about a missing selection.
                  list(d)->SetCurSel(0);
                  Press(d, CDlgModifyPSL::kModifyButton);
              }),
           On(CDlgModifyPSL::kTemplate, [&](CDialog* d) {
               // Read after the cancelled Modify, so the single line also shows that the cancel
               // changed nothing.
               for (int i = 0; i < list(d)->GetCount(); ++i) {
                   CString line;
                   list(d)->GetText(i, line);
                   lines.push_back(line.ToUtf8());
               }
               Press(d, IDOK);
           })});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(selectedKind, "Study list") << "a new definition is made a study list";
    EXPECT_EQ(boxes, (std::vector<std::string>{"No description | Patient/Study List",
                                               "Description already exists | Patient/Study List",
                                               "No sources defined | Patient/Study List",
                                               "No selection available | Delete", "No selection available | Modify"}));
    // Two Adds and one Modify reached the source dialog. The earlier Modify without a selection
    // did not, or there would be four entries.
    EXPECT_EQ(m_sourceKinds, (std::vector<int>{1, 1, 1}));
    // The list box shows a source's display string, whereas the definition is compared below by
    // its stored string.
    EXPECT_EQ(lines, std::vector<std::string>{CSource(dicom).GetDisplayString().ToUtf8()});
    EXPECT_EQ(item->GetDescription(), L"Remote patients");
    // The type comes from the chosen kind and the sources together: a patient list whose one
    // source is a DICOM node becomes a remote one.
    EXPECT_EQ(item->GetType(), RIS_LIST_PATIENTS_REMOTE);
    ASSERT_EQ(item->GetSource().GetSize(), 1);
    EXPECT_EQ(item->GetSource()[0]->GetString(), dicom);
}

TEST_F(PatientStudyListDialog, AddOpensTheSourceDialogItselfWithoutAStandIn) {
    NSourceEditor::SetEditor(nullptr);
    ref_ptr<CMetaListItemPSL> item(new CMetaListItemPSL());
    RGR<IRisMetaListItem> none;
    std::string type;
    // Starts at -1 so that a step that never ran cannot be taken for an empty list.
    int lines = -1;
    CDlgModifyPSL dialog(nullptr, item, &none);
    Steps({Close(CDlgModifyPSL::kTemplate, CDlgModifyPSL::kAddButton),
           // A new source is the local workstation's, valid as it is.
           On(CDlgModifySource::kTemplate,
              [&](CDialog* source) {
                  type = TextOf(source->GetDlgItem(CDlgModifySource::kTypeCombo));
                  Press(source, IDOK);
              }),
           On(CDlgModifyPSL::kTemplate, [&](CDialog* d) {
               lines = dynamic_cast<CListBox*>(d->GetDlgItem(CDlgModifyPSL::kSourceList))->GetCount();
               Press(d, IDCANCEL);
           })});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(type, "Local workstation");
    EXPECT_EQ(lines, 1);
    // The source was in the dialog's list a moment before, so this shows that Add works on a copy
    // until OK.
    EXPECT_EQ(item->GetSource().GetSize(), 0) << "Cancel";
}

// Internal worklist dialog and field dialog.

class InternalWorklistDialog : public DefinitionDialogTest {
protected:
    // The controls exist only while the dialog is shown, so call this from within a step. A
    // control of another class gives null.
    static CListCtrl* Fields(CDlgModifyLVWL& dialog, int page, int id) {
        return dynamic_cast<CListCtrl*>(dialog.GetPage(page)->GetDlgItem(id));
    }
    // Joins the three columns, tag, name and value, with " | ". A field without a value therefore
    // ends in the separator, as in "(0010, 0020) | Patient ID | ".
    static std::vector<std::string> Rows(CListCtrl* list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetItemCount(); ++i) {
            std::string row = list->GetItemText(i, 0).ToUtf8();
            for (int column = 1; column < 3; ++column) row += " | " + list->GetItemText(i, column).ToUtf8();
            rows.push_back(row);
        }
        return rows;
    }
    // Sets the state of every row, so the match becomes the sole selection and an earlier one is
    // cleared. If no row matches, nothing stays selected.
    static void SelectRow(CListCtrl* list, const std::string& field) {
        for (int i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, list->GetItemText(i, 0).ToUtf8() == field ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    // The field dialog's tag edit is typed into: group and element fields.
    static void TypeTag(CDialog* field, const wchar_t* group, const wchar_t* element) {
        // Group and element are separate edits inside the tag control and take hexadecimal digits
        // without leading zeros: "8" and "60" make (0008,0060), "20" and "D" make (0020,000D).
        CWnd* tagEdit = dynamic_cast<CDlgModifyField*>(field)->GetTagEdit();
        tagEdit->GetDlgItem(1234)->SetWindowText(group);
        tagEdit->GetDlgItem(1235)->SetWindowText(element);
    }
    // A definition with a description, one active and one prior source and two active query
    // fields, but no prior query field. Tests that need an OK on every page have to add one or
    // start from this gap.
    ref_ptr<CMetaListItemLVWL> Definition() {
        ref_ptr<CMetaListItemLVWL> item(new CMetaListItemLVWL());
        item->SetDescription(L"Reading");
        item->SetType(RIS_LIST_WORKLIST_UNREAD);
        RGQ<CSource> active;
        active.Add(std::make_unique<CSource>());
        item->SetSourceActive(active);
        item->QueryActive().InsertValue(NDcm::CTag(0x00080060), L"MR");
        item->QueryActive().InsertValue(NDcm::CTag(0x00100020), L"P1");
        RGQ<CSource> prior;
        prior.Add(std::make_unique<CSource>(L"QR", L"pacs", 104u));
        item->SetSourcePrior(prior);
        return item;
    }
    // What a definition holds, stored as the registry holds it.
    static std::string Stored(const CMetaListItemLVWL& item) {
        // The key's name contains the definition's UID, which keeps definitions apart. A second
        // call for the same definition writes to the same key, so callers compare the returned
        // strings and not the registry.
        CGKey key;
        EXPECT_TRUE(key.OpenRemote(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Lumivue tests\\w119 " + item.GetUID().ToString(), true));
        EXPECT_TRUE(item.Save(&key));
        RG<CString> names;
        std::string all;
        for (const wchar_t* name : {L"Description", L"QueryActive", L"Collapse", L"QueryPrior", L"SourceActive",
                                    L"SourcePrior"}) {
            // A value may be stored as a list of strings or as a single one. The list is tried
            // first and the single string read when it is empty, so both forms end up in the text.
            RG<CString> lines;
            key.GetTagRGCString(&lines, name);
            CString single;
            if (lines.GetSize() == 0) key.GetTagCString(&single, name, true);
            all += CString(name).ToUtf8() + "=" + single.ToUtf8();
            for (const CString& line : lines) all += line.ToUtf8() + ";";
            all += "\n";
        }
        // Adds the three settings read from the object itself, so a change to one of them shows in
        // the comparison too.
        all += "type=" + std::to_string(item.GetType()) + " priors=" + std::to_string(item.GetMaxNumberOfPriors()) +
               " allow=" + std::to_string(item.GetAllowAsPrior());
        return all;
    }
};

// Follows which page each refusal brings to the front. A missing description stops on the first
// tab; once there is one, the next refusal comes from the active page.
TEST_F(InternalWorklistDialog, OnlyNoDescriptionIsShownOnTheGeneralTabAndAnOddTypeSelectsNone) {
    ref_ptr<CMetaListItemLVWL> item(new CMetaListItemLVWL());
    item->SetType(RIS_LIST_STUDIES_LOCAL);
    SWorkingCopy working(item.get());
    std::string box, typeShown;
    std::vector<std::string> boxes;
    int tab = -1;
    CDlgModifyLVWL dialog(nullptr, item, &working.all);
    Steps({On(CDlgModifyLVWL::kTemplate,
              [&](CDialog*) {
                  // The type set above is not among the combo box's entries, so nothing is
                  // selected and its text is empty.
                  typeShown = TextOf(dialog.GetPage(0)->GetDlgItem(CDlgModifyLVWLGeneral::kTypeCombo));
                  dialog.GetPage(0)->GetDlgItem(CDlgModifyLVWLGeneral::kDescriptionEdit)->SetWindowText(L"");
                  dialog.GetPage(0)->GetDlgItem(CDlgModifyLVWLGeneral::kMaxPriorsEdit)->SetWindowText(L"3");
                  Press(&dialog, IDOK);
              }),
           ReadBox(&box), [&] {
               // The box must be gone before the tab is read, since this step is a plain lambda
               // without the check that On makes.
               if (ShownMessageBox()) return false;
               tab = dialog.GetCurrentTab();
               // With a description, the pages after it speak in turn.
               dialog.GetPage(0)->GetDlgItem(CDlgModifyLVWLGeneral::kDescriptionEdit)->SetWindowText(L"tOdAy");
               // "tOdAy" is already taken, yet the next box is about missing active sources: the
               // pages check their own content before the description is compared with the other
               // definitions.
               Press(&dialog, IDOK);
               return true;
           },
           ReadBox(&box), [&] {
               if (ShownMessageBox()) return false;
               // Notes the text together with the tab in front; the same string received the first
               // box too, whose text is overwritten by now.
               boxes.push_back(box + " @" + std::to_string(dialog.GetCurrentTab()));
               Press(&dialog, IDCANCEL);
               return true;
           }});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(typeShown, "");
    EXPECT_EQ(tab, 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"No active sources defined | Worklist @1"});
    EXPECT_EQ(item->GetDescription(), L"") << "Cancel";

    // The first box was the description's alone.
    std::string first;
    // A second dialog over the unchanged definition keeps the first box's text, which the run
    // above lost when it reused its string.
    CDlgModifyLVWL again(nullptr, item, &working.all);
    Steps({On(CDlgModifyLVWL::kTemplate, [&](CDialog*) { Press(&again, IDOK); }), ReadBox(&first), [&] {
               if (ShownMessageBox()) return false;
               tab = again.GetCurrentTab();
               Press(&again, IDCANCEL);
               return true;
           }});
    again.DoModal();
    EXPECT_EQ(first, "No description | Worklist");
    EXPECT_EQ(tab, 0);
}

// Leads one dialog through two refusals, repairing the cause of each in place, until OK is
// accepted. The definition starts with a type the dialog does not offer and without a prior query,
// so the stored type must come from the combo box.
TEST_F(InternalWorklistDialog, OkStoresTheKindPriorsAndAUniqueDescriptionAndRefusesATakenOne) {
    ref_ptr<CMetaListItemLVWL> item = Definition();
    item->SetType(RIS_LIST_STUDIES_LOCAL);
    item->QueryPrior().RemoveAll();
    SWorkingCopy working(item.get());
    std::vector<std::string> boxes;
    std::string box;
    CDlgModifyLVWL dialog(nullptr, item, &working.all);
    // Waits until the box is closed, then notes its text and the current tab. It returns false
    // while a box is up, and the steps that call it pass that on so that they are not counted as
    // done.
    auto readAndNote = [&] {
        if (ShownMessageBox()) return false;
        boxes.push_back(box + " @" + std::to_string(dialog.GetCurrentTab()));
        return true;
    };
    Steps({On(CDlgModifyLVWL::kTemplate, [&](CDialog*) { Press(&dialog, IDOK); }), ReadBox(&box),
           [&] {
               if (!readAndNote()) return false;
               // A prior query field, through the field dialog.
               Press(dialog.GetPage(2), CDlgModifyLVWLLists::kAddQuery);
               return true;
           },
           On(CDlgModifyField::kTemplate,
              [&](CDialog* field) {
                  // Patient's Name is entered without a value, which the field dialog accepts;
                  // that is enough for the prior query to count as defined.
                  TypeTag(field, L"10", L"10");
                  Press(field, IDOK);
              }),
           On(CDlgModifyLVWL::kTemplate,
              [&](CDialog*) {
                  // All pages are now complete, so this attempt gets as far as the comparison with
                  // the other descriptions and is refused there, on the first tab.
                  dialog.GetPage(0)->GetDlgItem(CDlgModifyLVWLGeneral::kDescriptionEdit)->SetWindowText(L"TODAY");
                  Press(&dialog, IDOK);
              }),
           ReadBox(&box),
           [&] {
               if (!readAndNote()) return false;
               CDlgConfigSimple* general = dialog.GetPage(0);
               general->GetDlgItem(CDlgModifyLVWLGeneral::kDescriptionEdit)->SetWindowText(L"Second reading");
               general->GetDlgItem(CDlgModifyLVWLGeneral::kMaxPriorsEdit)->SetWindowText(L"4");
               // The index counts from 0, so this is the fourth entry, stored as the review
               // worklist.
               dynamic_cast<CComboBox*>(general->GetDlgItem(CDlgModifyLVWLGeneral::kTypeCombo))->SetCurSel(3);
               general->CheckDlgButton(CDlgModifyLVWLGeneral::kAllowAsPriorCheck, 1);
               Press(&dialog, IDOK);
               return true;
           }});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes, (std::vector<std::string>{"No prior query defined | Worklist @2",
                                               "Description already exists | Patient/Study List @0"}));
    EXPECT_EQ(item->GetDescription(), L"Second reading");
    EXPECT_EQ(item->GetType(), RIS_LIST_WORKLIST_REVIEW);
    EXPECT_EQ(item->GetMaxNumberOfPriors(), 4);
    EXPECT_TRUE(item->GetAllowAsPrior());
    // The field added between the two refusals survived the second one and was written on OK.
    ASSERT_NE(item->QueryPrior().FindValue(NDcm::CTag(0x00100010)), nullptr);
}

// Edits fields through the list's button and by double click, and covers a move onto a field that
// exists, an empty tag and a tag that cannot hold a query value. OK then shows that what was
// refused left no trace and that the hidden elements were kept.
TEST_F(InternalWorklistDialog, FieldListsHidePrivateElementsAndAFieldMovedOntoAnotherReplacesIt) {
    ref_ptr<CMetaListItemLVWL> item = Definition();
    // A private element with its creator, (0029,0010) and (0029,1008).
    NDcm::CValue hidden(NDcm::EVR_LO);
    hidden.Set(CString(L"hidden"));
    // A private element (gggg,10xx) belongs to the creator stored at (gggg,0010). The returned tag
    // is checked because the later lookup of (0029,1008) relies on the element having been given
    // that very block.
    ASSERT_EQ(item->QueryActive().InsertPrivateValue(NDcm::CTag(0x00291008), L"LUMIVUE TEST", hidden),
              NDcm::CTag(0x00291008));
    SWorkingCopy working(item.get());
    std::vector<std::string> before, after, collapse;
    std::string fieldBox, valueBox, shownValue;
    // Starts as true, so the false expected later can come only from the step that reads the
    // control.
    bool valueEnabled = true;
    // Declared outside the steps because the posted notification carries its address and is
    // handled after the step that posted it has returned.
    NMHDR doubleClick{};
    CDlgModifyLVWL dialog(nullptr, item, &working.all);
    Steps({On(CDlgModifyLVWL::kTemplate,
              [&](CDialog*) {
                  CListCtrl* query = Fields(dialog, 1, CDlgModifyLVWLLists::kQueryList);
                  before = Rows(query);
                  collapse = Rows(Fields(dialog, 1, CDlgModifyLVWLActive::kCollapseList));
                  SelectRow(query, "(0010, 0020)");
                  Press(dialog.GetPage(1), CDlgModifyLVWLLists::kModifyQuery);
              }),
           On(CDlgModifyField::kTemplate,
              [&](CDialog* field) {
                  // Read before the tag is changed, so it is the value the field dialog loaded for
                  // Patient ID.
                  shownValue = TextOf(field->GetDlgItem(CDlgModifyField::kValueCombo));
                  // Onto Modality, already a field: its value is replaced.
                  TypeTag(field, L"8", L"60");
                  field->GetDlgItem(CDlgModifyField::kValueCombo)->SetWindowText(L"CT");
                  Press(field, IDOK);
              }),
           On(CDlgModifyLVWL::kTemplate,
              [&](CDialog*) {
                  after = Rows(Fields(dialog, 1, CDlgModifyLVWLLists::kQueryList));
                  CListCtrl* list = Fields(dialog, 1, CDlgModifyLVWLActive::kCollapseList);
                  SelectRow(list, "(0010, 0020)");
                  // Imitates the list control's own double click notification, with its window,
                  // control ID and code, which the page handles like a press on its button for
                  // modifying.
                  doubleClick = NMHDR{list->m_hWnd, static_cast<UINT_PTR>(CDlgModifyLVWLActive::kCollapseList), NM_DBLCLK};
                  dialog.GetPage(1)->PostMessage(WM_NOTIFY, CDlgModifyLVWLActive::kCollapseList,
                                                 reinterpret_cast<LPARAM>(&doubleClick));
              }),
           On(CDlgModifyField::kTemplate,
              [&](CDialog* field) {
                  // A collapse field consists of a tag alone, so the value control is expected to
                  // be disabled here.
                  valueEnabled = field->GetDlgItem(CDlgModifyField::kValueCombo)->IsWindowEnabled();
                  // An empty tag is refused and the field dialog stays open behind the box, which
                  // is why a step that cancels it follows.
                  TypeTag(field, L"", L"");
                  Press(field, IDOK);
              }),
           ReadBox(&fieldBox), Close(CDlgModifyField::kTemplate, IDCANCEL),
           On(CDlgModifyLVWL::kTemplate,
              [&](CDialog*) {
                  SelectRow(Fields(dialog, 1, CDlgModifyLVWLLists::kQueryList), "(0008, 0060)");
                  Press(dialog.GetPage(1), CDlgModifyLVWLLists::kModifyQuery);
              }),
           // A private creator holds no query value: refused, and Modality stays.
           On(CDlgModifyField::kTemplate,
              [&](CDialog* field) {
                  // (0029,0010) is the creator element of the hidden private value. The refusal
                  // must leave the selected Modality field as it was, which the checks after OK
                  // confirm.
                  TypeTag(field, L"29", L"10");
                  Press(field, IDOK);
              }),
           ReadBox(&valueBox), Close(CDlgModifyLVWL::kTemplate, IDOK)});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Values show in their display form.
    EXPECT_EQ(before, (std::vector<std::string>{"(0008, 0060) | Modality | Magnetic Resonance",
                                                "(0010, 0020) | Patient ID | P1"}));
    EXPECT_EQ(shownValue, "P1");
    // One row is left of two: Patient ID was moved away from its old tag, and its new value took
    // the place of MR under Modality.
    EXPECT_EQ(after, (std::vector<std::string>{"(0008, 0060) | Modality | Computed Tomography"}));
    // Definition() sets no collapse fields, so these two are the ones a new definition starts
    // with.
    EXPECT_EQ(collapse, (std::vector<std::string>{"(0010, 0010) | Patient's Name | ", "(0010, 0020) | Patient ID | "}));
    EXPECT_FALSE(valueEnabled);
    EXPECT_EQ(fieldBox, "Invalid DICOM tag | Field");
    EXPECT_EQ(valueBox, "Invalid value | Field");
    // The private elements are kept, not shown.
    const NDcm::CValue* modality = item->QueryActive().FindValue(NDcm::CTag(0x00080060));
    ASSERT_NE(modality, nullptr);
    // The stored value is the code "CT"; "Computed Tomography" is merely how the list displays it.
    EXPECT_EQ(modality->GetUnformattedString(), L"CT");
    EXPECT_EQ(item->QueryActive().FindValue(NDcm::CTag(0x00100020)), nullptr);
    EXPECT_NE(item->QueryActive().FindValue(NDcm::CTag(0x00291008)), nullptr);
}

// Changes sources, query and collapse fields and the description on all three pages, then cancels.
// The definition's stored form before and after must be the same text.
TEST_F(InternalWorklistDialog, CancelAfterAddingSourcesAndFieldsLeavesTheDefinitionAsItWas) {
    ref_ptr<CMetaListItemLVWL> item = Definition();
    SWorkingCopy working(item.get());
    // Taken before the dialog opens, as the reference for the comparison at the end.
    const std::string stored = Stored(*item);
    const CString added = CSource(L"QR2", L"other", 11112u).GetString();
    // Used in the order of the Add presses: the first goes to the active page, the second to the
    // prior page.
    m_nextSources = {added, CSource(L"QR3", L"third", 104u).GetString()};
    std::vector<std::string> activeLines;
    CDlgModifyLVWL dialog(nullptr, item, &working.all);
    // Builds the step that fills in the field dialog opened by the step before it, so each use
    // must directly follow a press on an Add button for fields.
    auto addField = [](const wchar_t* group, const wchar_t* element) {
        return On(CDlgModifyField::kTemplate, [group, element](CDialog* field) {
            TypeTag(field, group, element);
            field->GetDlgItem(CDlgModifyField::kValueCombo)->SetWindowText(L"X");
            Press(field, IDOK);
        });
    };
    Steps({On(CDlgModifyLVWL::kTemplate, [&](CDialog*) { Press(dialog.GetPage(1), CDlgModifyLVWLLists::kAddSource); }),
           On(CDlgModifyLVWL::kTemplate, [&](CDialog*) { Press(dialog.GetPage(2), CDlgModifyLVWLLists::kAddSource); }),
           On(CDlgModifyLVWL::kTemplate, [&](CDialog*) { Press(dialog.GetPage(1), CDlgModifyLVWLLists::kAddQuery); }),
           addField(L"8", L"20"),
           On(CDlgModifyLVWL::kTemplate, [&](CDialog*) { Press(dialog.GetPage(1), CDlgModifyLVWLActive::kAddCollapse); }),
           addField(L"20", L"D"),
           On(CDlgModifyLVWL::kTemplate, [&](CDialog*) { Press(dialog.GetPage(2), CDlgModifyLVWLLists::kAddQuery); }),
           addField(L"10", L"30"),
           On(CDlgModifyLVWL::kTemplate, [&](CDialog*) {
               // Reads the active page's sources just before Cancel. This proves that the
               // additions had reached the dialog, so an unchanged definition cannot be explained
               // by steps that did nothing.
               auto* sources = dynamic_cast<CListBox*>(dialog.GetPage(1)->GetDlgItem(CDlgModifyLVWLLists::kSourceList));
               for (int i = 0; i < sources->GetCount(); ++i) {
                   CString line;
                   sources->GetText(i, line);
                   activeLines.push_back(line.ToUtf8());
               }
               dialog.GetPage(0)->GetDlgItem(CDlgModifyLVWLGeneral::kDescriptionEdit)->SetWindowText(L"Changed");
               Press(&dialog, IDCANCEL);
           })});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // Both pages pass -1 as the list kind, unlike the patient/study list dialog, whose openings
    // are noted as 1.
    EXPECT_EQ(m_sourceKinds, (std::vector<int>{-1, -1}));
    // This page lists sources by their stored string and not by the display string that the
    // patient/study dialog shows. The first line is the default source from Definition().
    EXPECT_EQ(activeLines, (std::vector<std::string>{CSource().GetString().ToUtf8(), added.ToUtf8()}));
    EXPECT_EQ(Stored(*item), stored);
}

} // namespace
