// The source dialog on a real X display (Xvfb): the fields and labels of
// each kind of source, values kept across a change of kind, when Test is
// enabled, the PACS views read from a "worklists.xml" fixture, and the
// connection test against DCMTK's dcmqrscp, the database service in a
// process of its own and a python3 stand-in of the archive's locking
// service.
#include "basecraft/guserinfo.h"
#include "basecraft/userinfo.h"
#include "basecraft/winappbase.h"
#include "platform/localpipe.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "svcbridge/tests/childprocess.h"
#include "tagstream/net/tests/netpeer.h"
#include "tagwidgets/dlgping.h"
#include "tasklane/config/comboboxexpacs.h"
#include "tasklane/config/dlgmodifysource.h"
#include "tasklane/sources/archive/lockingservice.h"
#include "tasklane/sources/sourceutils.h"
#include "tasklane/tests/sourcefixture.h"
#include "testsupport/dcmqrscp.h"
#include "widgetry/resourcemanager.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fixture writes this name into the test's own configuration as the database pipe, and the
// test of the database service starts that process on the same name, so the dialog and the service
// meet without either being told of the other.
const char* const kPipe = "\\\\.\\pipe\\LvTaskLaneSourceDialog\\Database";

// The window carries the number of its dialog template in the property "ID". GetProp hands it back
// as a handle, so it is compared as an integer and never followed as a pointer.
bool IsPingDialog(CWnd* wnd) {
    return reinterpret_cast<std::uintptr_t>(wnd->GetProp(L"ID")) == NVevavAzo::CDlgPing::kTemplate;
}

// A null window gives an empty text, so a control that is not there shows up as a failed
// comparison instead of a crash.
std::string TextOf(CWnd* wnd) {
    CString text;
    if (wnd) wnd->GetWindowText(text);
    return text.ToUtf8();
}

// A shown message box: "caption: text".
std::string ShownBox() {
    // A message box is known by being a visible top-level window with a child 1001. The
    // association test's dialog is kept out by its template, since ReadPing handles it. The first
    // match is the one read.
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001) && !IsPingDialog(w))
            return TextOf(w) + ": " + TextOf(w->GetDlgItem(1001));
    // Empty means that no box shows yet: a box with neither caption nor text would still give ":
    // ". ReadBox relies on this to tell waiting from done.
    return {};
}

// The lines of the association test's block of accepted contexts.
std::vector<std::string> Accepted(const std::string& result) {
    // Without the heading the list stays empty, so a failed association compares unequal to the
    // expected contexts and the caller prints the raw result.
    std::vector<std::string> lines;
    const auto at = result.find("Accepted presentation contexts (");
    if (at == std::string::npos) return lines;
    // The stream begins at the heading, whose line is read once and dropped. The lines that start
    // with a tab belong to the block, and the first line that does not, or an empty one, ends it.
    std::istringstream in(result.substr(at));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty() && line[0] == '\t') {
        // The text has Windows line ends and getline splits at the line feed, so the carriage
        // return is still there: "\t1.2.840.10008.1.1\r" becomes "1.2.840.10008.1.1".
        if (line.back() == '\r') line.pop_back();
        lines.push_back(line.substr(1));
    }
    return lines;
}

// Uses the same test as ShownBox, so what was read is what gets closed. The message is posted, so
// the box is still there when this returns; a step that needs it gone has to wait for Settled.
void CloseShownBox() {
    for (CWnd* w : NUi::GetTopLevelWindows())
        if (w->IsWindowVisible() && w->GetDlgItem(1001) && !IsPingDialog(w)) w->PostMessage(WM_CLOSE);
}

// Runs the real dialog modally and drives it from a timer. SetUp prepares the Qt backend, the
// English texts and an empty application data directory. A test then builds a list of steps, from
// Pressing, ReadBox, ReadPing and Settled or from lambdas of its own, and hands it to Run, which
// blocks until the dialog closes. What the steps saw is kept in locals of the test and checked
// after Run returns.
class SourceDialogOnX : public NSourceTest::CSourceFixture {
protected:
    SourceDialogOnX() : CSourceFixture(CString::FromUtf8(kPipe)) {}
    void SetUp() override {
        // The base comes first: it points the configuration at the test's store and checks that a
        // user is logged on, both before the dialog's surroundings are set up.
        CSourceFixture::SetUp();
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        // The expected labels in the tests are the English ones, so the language has to match the
        // "en-us" bundles loaded below.
        CGUserInfo::Instance()->SetLanguage(L"en-us");
        // The address of a function leads to the library file that holds it, and the language
        // files are looked for beside that file. This finds them whatever directory the test is
        // started from.
        const std::filesystem::path lib =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&CUIResourceManager::IsLanguageCode))
                .ToUtf8();
        const std::filesystem::path taskLane =
            NPlat::GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&NSource::GetTypeIndex)).ToUtf8();
        for (const std::filesystem::path& file :
             {lib.parent_path() / "Widgetry_en-us.lvlang", lib.parent_path() / "TagWidgets_en-us.lvlang",
              taskLane.parent_path() / "TaskLane_en-us.lvlang"}) {
            CString error;
            auto bundle = NUi::CResourceBundle::Load(CString::FromUtf8(file.string()), &error);
            ASSERT_TRUE(bundle) << error.ToUtf8();
            NUi::AddResourceBundle(bundle);
            // Kept so that TearDown can take out exactly the bundles added here.
            m_bundles.push_back(bundle);
        }
        m_appData = m_dir / "appdata";
        ::mkdir(m_appData.c_str(), 0755);
        // The path is a setting of the whole process, so the old one is saved before it is
        // replaced and put back in TearDown. The new directory holds no "worklists.xml" until a
        // test calls WriteWorklists.
        m_oldAppData = NGUserInfo::GetApplicationDataURL();
        NGUserInfo::SetApplicationDataURL(CString::FromUtf8(m_appData));
    }
    void TearDown() override {
        // The timer stops first, so no step can fire while the bundles and the backend are taken
        // away. The rest is undone in the reverse order of SetUp.
        m_timer.stop();
        NGUserInfo::SetApplicationDataURL(m_oldAppData);
        for (auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        NUi::RemoveQtBackend();
        CSourceFixture::TearDown();
    }

    // Runs the dialog modally, its steps one per timer tick once it shows;
    // a step returns false to be tried again at the next tick.
    INT_PTR Run(CDlgModifySource& dialog, std::vector<std::function<bool()>> steps) {
        std::size_t next = 0;
        // A test may call Run several times on the one timer. The connection of the previous call
        // refers to that call's locals, which are gone, so it has to be cut before the timer
        // starts again.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [&] {
            // Ticks that come before the window is visible, or after the last step, do nothing. A
            // step may therefore count on a shown dialog.
            if (next >= steps.size() || !dialog.GetSafeHwnd() || !dialog.IsWindowVisible()) return;
            const std::size_t now = next;
            if (steps[now]()) next = now + 1;
        });
        // Started before DoModal, which does not return until the dialog closes; the ticks arrive
        // through the dialog's own message loop. The lambda's references to the locals hold
        // because the timer is stopped again before this function returns.
        m_timer.start(20);
        const INT_PTR result = dialog.DoModal();
        m_timer.stop();
        // A dialog that closed too early, or a step that kept answering false until something else
        // ended the dialog, is reported here. It is an expectation and not an assertion, so the
        // result still reaches the caller.
        EXPECT_EQ(next, steps.size()) << "steps left undone";
        return result;
    }

    // Setting the selection from code sends no notification, so CBN_SELCHANGE is sent by hand as
    // if the user had chosen. It is sent and not posted: the fields have changed by the time this
    // returns, and Shown may be called right after.
    static void SelectKind(CDlgModifySource& dialog, int index) {
        CWnd* combo = dialog.GetDlgItem(CDlgModifySource::kTypeCombo);
        static_cast<CComboBox*>(combo)->SetCurSel(index);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDlgModifySource::kTypeCombo, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(combo->m_hWnd));
    }
    // As typed: the edit tells the dialog of the change.
    static void Type(CDlgModifySource& dialog, int id, const wchar_t* text) { dialog.SetDlgItemText(id, text); }
    // Posted, because the handler may open a modal box. Sent directly, it would hold the calling
    // step inside that box, and the steps that read and close the box could not follow in order.
    static void Press(CDlgModifySource& dialog, int id) {
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
    // The shown labels with their fields' texts, then whether Test is enabled.
    static std::string Shown(CDlgModifySource& dialog) {
        // The pairs come in a fixed order and hidden ones are left out, so one string tells which
        // fields a kind has, their labels and their values. A DICOM server with only the host "h"
        // typed gives "&Hostname: h | &AE Title:  | &Port number: 104 | Test off".
        std::string out;
        const int pairs[][2] = {{CDlgModifySource::kLabel1, CDlgModifySource::kEdit1},
                                {CDlgModifySource::kPacsLabel, CDlgModifySource::kPacsCombo},
                                {CDlgModifySource::kLabel2, CDlgModifySource::kEdit2},
                                {CDlgModifySource::kLabel3, CDlgModifySource::kEdit3},
                                {CDlgModifySource::kPortLabel, CDlgModifySource::kPortEdit}};
        for (const auto& pair : pairs) {
            CWnd* label = dialog.GetDlgItem(pair[0]);
            CWnd* field = dialog.GetDlgItem(pair[1]);
            // A label shown without its field, or the reverse, puts a text into the result that no
            // expected string contains, so the comparison fails and says why.
            if (label->IsWindowVisible() != field->IsWindowVisible()) out += "(label and field disagree) ";
            if (!label->IsWindowVisible()) continue;
            std::string value = TextOf(field);
            // For the PACS views the name is asked of the combo box's own class and not taken from
            // the window text.
            if (pair[1] == CDlgModifySource::kPacsCombo)
                value = static_cast<CComboBoxExPacs*>(field)->GetSelectedName().ToUtf8();
            out += TextOf(label) + " " + value + " | ";
        }
        return out + (dialog.GetDlgItem(CDlgModifySource::kTestButton)->IsWindowEnabled() ? "Test on" : "Test off");
    }
    // The entries in the order of the list, duplicates and empty names included.
    static std::vector<std::string> Entries(CDlgModifySource& dialog, int id) {
        auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(id));
        std::vector<std::string> entries;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.push_back(text.ToUtf8());
        }
        return entries;
    }
    // A step: the shown message box read into *box and closed.
    static std::function<bool()> ReadBox(std::string* box) {
        // The string belongs to the test and must outlive the run. It is overwritten at each tick,
        // and the step is repeated until a box has appeared.
        return [box] {
            *box = ShownBox();
            if (box->empty()) return false;
            CloseShownBox();
            return true;
        };
    }
    // A step: the result of the association test read into *result and its dialog closed.
    static std::function<bool()> ReadPing(std::string* result) {
        // Waits like ReadBox, but for the association test's dialog. The text is copied before the
        // click on OK is posted, since the edit goes away with the dialog.
        return [result] {
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                if (!w->IsWindowVisible() || !IsPingDialog(w)) continue;
                *result = TextOf(w->GetDlgItem(NVevavAzo::CDlgPing::kResultEdit));
                w->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(w->GetDlgItem(IDOK)->m_hWnd));
                return true;
            }
            return false;
        };
    }
    using Step = std::function<bool()>;
    // A step: first (when given), then a click of the button.
    static Step Pressing(CDlgModifySource& dialog, int id, std::function<void()> first = nullptr) {
        // The action is copied into the step and runs in the same tick, just before the click is
        // posted. It thus sees or changes the state that the button's handler will find.
        return [&dialog, id, first] {
            if (first) first();
            Press(dialog, id);
            return true;
        };
    }
    // The steps of one answer: the button pressed, what it shows read, and
    // nothing but the dialog shown again.
    static std::vector<Step> Answered(CDlgModifySource& dialog, int id, Step read,
                                      std::function<void()> first = nullptr) {
        // Settled has to be last: closing is merely posted by the reading step, and without the
        // wait the next click could reach the dialog while the earlier box is still up.
        return {Pressing(dialog, id, std::move(first)), std::move(read), Settled(dialog)};
    }
    // Takes its own copy of the first list and appends to it, so calls can be nested to join
    // several answers and a final Cancel.
    static std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    }
    // A step: true once nothing but the dialog shows.
    static std::function<bool()> Settled(CDlgModifySource& dialog) {
        // Any other visible top-level window makes the step wait, whether or not it is a box that
        // the helpers know.
        return [&dialog] {
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w != &dialog && w->IsWindowVisible()) return false;
            return true;
        };
    }
    // To be called before the dialog runs, as the dialog reads the file from the directory that
    // SetUp made the application data path.
    void WriteWorklists(const std::string& xml) { NTest::WriteFile(m_appData + "/worklists.xml", xml); }
    // The database-service pipe's default as the dialog gives it to a "Local" source.
    static std::string DefaultPipe() { return NSource::GetDefaultPipename().ToUtf8(); }

    // The Qt backend is given its address in SetUp. As a member it outlives the backend, which
    // TearDown removes.
    CGWinAppBase m_app{L"Lumivue"};
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    std::string m_appData;
    // The process's application data path from before SetUp, restored by TearDown.
    CString m_oldAppData;
    QTimer m_timer;
};

// Starts from a local source with a pipe of its own, walks through the other five kinds and
// returns to the first. The stored source must then name the configured pipe and not the one it
// came with.
TEST_F(SourceDialogOnX, EachKindShowsItsFieldsAndLabelsAndALocalSourceTakesTheConfiguredPipe) {
    CSource local;
    local.SetPipename(L"pipe\\elsewhere");
    CDlgModifySource dialog(nullptr, local, CDlgModifySource::kOtherList);
    std::vector<std::string> entries, shown;
    // One step is enough for the whole walk, as SelectKind takes effect at once. Just the click on
    // OK is posted and handled after the step has returned.
    const INT_PTR result = Run(dialog, {[&] {
                                   entries = Entries(dialog, CDlgModifySource::kTypeCombo);
                                   shown.push_back(Shown(dialog));
                                   // The index is the place in the list checked below: 1 is the
                                   // shared database server, 5 is PACS. Kind 0 was already
                                   // recorded before the loop, as the dialog opened.
                                   for (int kind = 1; kind <= 5; ++kind) {
                                       SelectKind(dialog, kind);
                                       shown.push_back(Shown(dialog));
                                   }
                                   SelectKind(dialog, 0);
                                   Press(dialog, IDOK);
                                   return true;
                               }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(entries, (std::vector<std::string>{"Local workstation", "Shared database server", "DICOM Server",
                                                 "DICOM Volume", "Archeon Server", "PACS"}));
    // Without "worklists.xml" the PACS view stays empty.
    const std::vector<std::string> expected = {
        "Test on",
        "&Hostname:  | &Pipename: " + DefaultPipe() + " | Test off",
        "&Hostname:  | &AE Title:  | &Port number: 104 | Test off",
        "&Device:  | Test off",
        "&Hostname:  | Archive &Id:  | Archive &AE Title:  | &Port number: 104 | Test off",
        "&PACS worklist:  | Test on",
    };
    // The local kind shows no field at all, so its string is nothing but the state of the button.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dialog.GetSource().GetType(), CString(L"Local"));
    EXPECT_EQ(dialog.GetSource().GetPipename().ToUtf8(), DefaultPipe());
    // Keeps the check above meaningful: were the default equal to the starting pipe, a dialog that
    // changed nothing would pass too.
    EXPECT_NE(DefaultPipe(), "pipe\\elsewhere");
}

// The edits are shared between the kinds but do not mean the same in each. The second edit is the
// AE title of a DICOM server and the id of an archive, whose AE title is in the third. So "A",
// typed as the title in kind 2, has to appear as the title in kind 4, with the id empty.
TEST_F(SourceDialogOnX, SharedFieldsSurviveAChangeOfKindAndTestFollowsTheRule) {
    CDlgModifySource dialog(nullptr, CSource(), CDlgModifySource::kStudyList);
    std::vector<std::string> shown;
    auto look = [&] { shown.push_back(Shown(dialog)); };
    const INT_PTR result = Run(dialog, {[&] {
                                   SelectKind(dialog, 2);
                                   look();
                                   Type(dialog, CDlgModifySource::kEdit1, L"h");
                                   look();
                                   Type(dialog, CDlgModifySource::kEdit2, L"A");
                                   look();
                                   // The port is changed and the kind switched with no look
                                   // between, so the next look shows whether the new 11112 went
                                   // along instead of the default 104.
                                   Type(dialog, CDlgModifySource::kPortEdit, L"11112");
                                   SelectKind(dialog, 4);
                                   look();
                                   Type(dialog, CDlgModifySource::kEdit2, L"arch1");
                                   look();
                                   // Clearing the port and typing it again turns Test off and on,
                                   // with the other fields filled all the while. This shows that
                                   // the port alone can decide.
                                   Type(dialog, CDlgModifySource::kPortEdit, L"");
                                   look();
                                   Type(dialog, CDlgModifySource::kPortEdit, L"11112");
                                   look();
                                   Press(dialog, IDOK);
                                   return true;
                               }});
    EXPECT_EQ(result, IDOK);
    const std::vector<std::string> expected = {
        "&Hostname:  | &AE Title:  | &Port number: 104 | Test off",
        "&Hostname: h | &AE Title:  | &Port number: 104 | Test off",
        "&Hostname: h | &AE Title: A | &Port number: 104 | Test on",
        "&Hostname: h | Archive &Id:  | Archive &AE Title: A | &Port number: 11112 | Test off",
        "&Hostname: h | Archive &Id: arch1 | Archive &AE Title: A | &Port number: 11112 | Test on",
        // A cleared port reads as none and shows as 0.
        "&Hostname: h | Archive &Id: arch1 | Archive &AE Title: A | &Port number: 0 | Test off",
        "&Hostname: h | Archive &Id: arch1 | Archive &AE Title: A | &Port number: 11112 | Test on",
    };
    EXPECT_EQ(shown, expected);
    // The stored text holds the type, host, archive id, AE title and port in that order. It
    // confirms that the title and the id did not change places.
    EXPECT_EQ(dialog.GetSource().GetString(), CString(L"Archeon h arch1 A 11112"));
}

// The look is passed as the action before the click, so it records the dialog as it opened. OK
// must then leave the dialog open behind its message, or the Cancel step could not run and the
// result would not be IDCANCEL.
TEST_F(SourceDialogOnX, AnUnlistedKindOpensWithNoneSelectedAndOkRefusesIt) {
    CDlgModifySource dialog(nullptr, CSource(L"OSTREL_QR server pipe\\qr"), CDlgModifySource::kPatientList);
    std::string shown, box;
    int selected = 0;
    auto look = [&] {
        selected = static_cast<CComboBox*>(dialog.GetDlgItem(CDlgModifySource::kTypeCombo))->GetCurSel();
        shown = Shown(dialog);
    };
    const INT_PTR result = Run(dialog, Then(Answered(dialog, IDOK, ReadBox(&box), look), {Pressing(dialog, IDCANCEL)}));
    EXPECT_EQ(result, IDCANCEL);
    // Minus one is the combo box's answer for no selection. With no kind there is no field to show
    // either, hence the bare "Test off".
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(shown, "Test off");
    EXPECT_EQ(dialog.GetSource().GetType(), CString());
    EXPECT_EQ(box, "Invalid source settings: The settings applied are invalid for this source. Please enter correct "
                   "settings or press cancel.");
}

// The entries are expected sorted by name and not in the order of the file: "Today" comes first in
// the file and last in the list. A study list offers the ids beginning with "studies.", a patient
// list those with "patients.", and the third kind offers all of them, "orders" included.
TEST_F(SourceDialogOnX, TheViewsOfWorklistsXmlAreOfferedByKindOfList) {
    // Found at any depth, in the vocabulary's namespace only, with a view
    // id; "Same" twice, the later one winning; one view without a name.
    WriteWorklists(R"(<?xml version="1.0"?>
<views xmlns:n="x-schema:NexdataSchema.xml">
  <n:worklist wlid="studies.today" name="Today"/>
  <group><n:worklist wlid="patients.all" name="All patients"/></group>
  <n:worklist wlid="studies.old" name="Same"/>
  <n:worklist wlid="studies.new" name="Same"/>
  <n:worklist wlid="patients.nameless"/>
  <n:worklist name="Without id"/>
  <worklist wlid="studies.foreign" name="Foreign"/>
  <n:worklist wlid="orders" name="Orders"/>
</views>)");
    // One opening of the dialog: the kind of list and the id of the stored view go in; the offered
    // names, the selected name and the stored text come out. The stored text is "PACS", the id and
    // the name, so a view without a name ends in a blank.
    struct SCase {
        int listKind;
        const wchar_t* id;
        std::vector<std::string> entries;
        std::string selected;
        std::string stored;
    };
    const SCase cases[] = {
        {CDlgModifySource::kStudyList,
         L"studies.today",
         {"Same", "Same", "Today"},
         "Today",
         "PACS studies.today Today"},
        // An id the file lacks: the first listed view.
        {CDlgModifySource::kPatientList, L"gone", {"", "All patients"}, "", "PACS patients.nameless "},
        // Both "Same" entries stand for the later view.
        {CDlgModifySource::kOtherList,
         L"studies.new",
         {"", "All patients", "Orders", "Same", "Same", "Today"},
         "Same",
         "PACS studies.new Same"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.listKind);
        // The source is given a name that no view in the file has. The selection can therefore
        // come from the id alone, and the stored name must be the file's: "studies.today" goes in
        // with "shown name" and comes out with "Today".
        CDlgModifySource dialog(nullptr, CSource(c.id, L"shown name"), c.listKind);
        std::vector<std::string> entries;
        std::string selected;
        const INT_PTR result =
            Run(dialog, {[&] {
                    entries = Entries(dialog, CDlgModifySource::kPacsCombo);
                    selected = static_cast<CComboBoxExPacs*>(dialog.GetDlgItem(CDlgModifySource::kPacsCombo))
                                   ->GetSelectedName()
                                   .ToUtf8();
                    Press(dialog, IDOK);
                    return true;
                }});
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(dialog.GetSource().GetString().ToUtf8(), c.stored);
    }
    // The file could be read, so the failure that the next test expects once must not be logged
    // here.
    EXPECT_EQ(m_log.Count({"13470"}), 0) << m_log.Text();
}

// The Test button is on for PACS even with no view to choose, so it is OK that has to refuse. The
// dialog then stays open until Cancel.
TEST_F(SourceDialogOnX, WithoutWorklistsXmlTheReadIsLoggedAndAPacsSourceIsRefused) {
    CDlgModifySource dialog(nullptr, CSource(L"studies.today", L"Today"), CDlgModifySource::kStudyList);
    std::string shown, box;
    const INT_PTR result = Run(dialog, Then(Answered(dialog, IDOK, ReadBox(&box), [&] { shown = Shown(dialog); }),
                                            {Pressing(dialog, IDCANCEL)}));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown, "&PACS worklist:  | Test on");
    // Compares the caption alone, which is the part of ShownBox's text up to the first colon.
    EXPECT_EQ(box.substr(0, box.find(':')), "Invalid source settings");
    EXPECT_EQ(m_log.Count({"13470", "Failed to read worklists views for PACS: "}), 1) << m_log.Text();
}

// Uses one dialog for both answers, so the second click shows that the connection is tried anew
// and no earlier success is remembered.
TEST_F(SourceDialogOnX, TestReachesTheDatabaseServiceOnlyWhileItRuns) {
    const pid_t service = NSessionTest::Spawn({LV_DB_SERVICE, kPipe});
    ASSERT_GT(service, 0);
    std::string socket;
    // The service is a process of its own and needs time to start. Its socket file appearing is
    // the sign that a connection can be tried; a click before that could fail for the wrong
    // reason.
    ASSERT_TRUE(NPlat::NLocalPipe::SocketPath(CString::FromUtf8(kPipe), &socket));
    ASSERT_TRUE(NTest::WaitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; }));
    CDlgModifySource dialog(nullptr, CSource(), CDlgModifySource::kOtherList);
    std::string running, stopped;
    // The service is stopped as the action before the second click, in the same tick, so it is
    // still running for the first answer and gone for the second.
    const INT_PTR result = Run(dialog, Then(Then(Answered(dialog, CDlgModifySource::kTestButton, ReadBox(&running)),
                                                 Answered(dialog, CDlgModifySource::kTestButton, ReadBox(&stopped),
                                                          [&] { NSessionTest::Stop(service); })),
                                            {Pressing(dialog, IDCANCEL)}));
    // Covers a run that ended before the stopping step was reached.
    NSessionTest::Stop(service);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(running, "Test - Local: Connection established");
    EXPECT_EQ(stopped, "Test - Local: Connection failed!");
}

TEST_F(SourceDialogOnX, TestOfNodeAndArchiveRunsTheAssociationTestOnlyForAVerifiedArchive) {
    SetOwnAETitle(L"LUMIVUE");
    // The association test keeps its place below the user's DICOM settings.
    CGKey layer, user;
    ASSERT_TRUE(layer.OpenVestral());
    ASSERT_TRUE(user.OpenRemote(HKEY_CURRENT_USER, layer.GetName(false) + L"\\DICOM", true));

    ::mkdir((m_dir / "db").c_str(), 0755);
    // The port is picked first because it goes into the node's configuration file. The wait for
    // the listening port is needed as the process starts in parallel with the test.
    const unsigned nodePort = NNetTest::FreePort();
    NTest::WriteFile(m_dir / "qr.cfg", NTest::DcmqrscpConfig(nodePort, m_dir / "db"));
    NNetTest::CProcess node({"dcmqrscp", "-v", "-c", m_dir / "qr.cfg"}, m_dir / "dcmqrscp.log");
    ASSERT_TRUE(NNetTest::WaitListening(nodePort));
    const unsigned servicePort = NNetTest::FreePort();
    NTest::WriteFile(m_dir / "journal.txt", "");
    NNetTest::CProcess standIn(
        {"/usr/bin/python3", LV_LOCKING_STANDIN, std::to_string(servicePort), m_dir / "journal.txt", "QRSCP", "arch1"},
        m_dir / "standin.log");
    ASSERT_TRUE(NNetTest::WaitListening(servicePort));
    CGKey locking;
    ASSERT_TRUE(locking.OpenVestral(NLockingService::kSettingsKey, true));
    ASSERT_TRUE(locking.SetTagDWORD(NLockingService::kPortValue, servicePort));
    ASSERT_TRUE(locking.SetTagDWORD(NLockingService::kTimeoutValue, 20000));
    // Reads the file afresh at each call, so a check sees what the node has logged up to that
    // moment.
    auto nodeLog = [&] { return NTest::ReadFile(m_dir / "dcmqrscp.log"); };

    // Another archive at the service's host: no association at all.
    CSource archive(L"QRSCP", L"127.0.0.1", nodePort);
    archive.SetType(L"Archeon");
    archive.SetID(L"other");
    std::string box, ping;
    {
        CDlgModifySource dialog(nullptr, archive, CDlgModifySource::kOtherList);
        Run(dialog, Then(Answered(dialog, CDlgModifySource::kTestButton, ReadBox(&box)), {Pressing(dialog, IDCANCEL)}));
    }
    EXPECT_EQ(box, "Test - Archeon other QRSCP " + std::to_string(nodePort) + ": Connection to archive failed!");
    // Has to be checked here: the log grows through the whole test, and the runs below add the
    // very line that must be missing now.
    EXPECT_EQ(nodeLog().find("Association Received"), std::string::npos) << nodeLog();

    // The query/retrieve node, and the archive once it verifies: the query
    // and retrieve contexts are proposed and accepted.
    CSource verified = archive;
    verified.SetID(L"arch1");
    for (const CSource& source : {CSource(L"QRSCP", L"127.0.0.1", nodePort), verified}) {
        SCOPED_TRACE(source.GetString().ToUtf8());
        CDlgModifySource dialog(nullptr, source, CDlgModifySource::kOtherList);
        // Emptied for each source, so the second one cannot pass on the text that the first one
        // left.
        ping.clear();
        Run(dialog,
            Then(Answered(dialog, CDlgModifySource::kTestButton, ReadPing(&ping)), {Pressing(dialog, IDCANCEL)}));
        // Verification, then FIND and MOVE of the patient and study roots.
        EXPECT_EQ(Accepted(ping), (std::vector<std::string>{
                                      "1.2.840.10008.1.1", "1.2.840.10008.5.1.4.1.2.1.1", "1.2.840.10008.5.1.4.1.2.2.1",
                                      "1.2.840.10008.5.1.4.1.2.1.2", "1.2.840.10008.5.1.4.1.2.2.2"}))
            << ping;
        EXPECT_NE(ping.find("No presentation context was rejected."), std::string::npos) << ping;
    }
    // Also gives the earlier check its worth: the node does write this line when an association
    // comes, so its absence before meant that none came.
    EXPECT_NE(nodeLog().find("Association Received"), std::string::npos);
}

} // namespace
