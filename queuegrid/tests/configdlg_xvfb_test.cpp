// The view configuration dialog on a real X display (Xvfb), driven by
// xdotool: names refused when empty or taken by another view, the chosen
// list, poll time in whole minutes, the initial query switched off and on,
// filters listed, added (not for a tag in use) and deleted, the font
// buttons by the focused font, fonts moved and added above their source,
// fonts given to every view, a failed list query that keeps the view's
// settings, OK written to the user's settings as sqlite3 reads them,
// Cancel leaving them byte for byte, and the dialog's look.
#include "xvfb_fixture.h"

#include "queuegrid/control/wlview.h"
#include "queuegrid/control/wlviewmgr.h"
#include "queuegrid/dialogs/dlgviewconfig.h"
#include "queuegrid/dialogs/dlgviewfilter.h"
#include "queuegrid/dialogs/dlgviewfont.h"
#include "queuegrid/header/wlfilter.h"
#include "queuegrid/header/wlfont.h"

#include "platform/registry.h"
#include "platform/ui/headerctrl.h"
#include "tagwidgets/edittag.h"
#include "widgetry/txttranslator.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Runs the real configuration dialog modally and works it with lists of steps, small functions
// that click, type or look and are tried again while they return false. MakeViews writes two views
// to the user's settings and lets the process's view manager read them; a test then takes its view
// with ManagedView, builds its steps and hands both to RunConfig or RunShowing. Once the dialog
// has closed, the test compares the view object, the events it sent and the stored values that
// sqlite3 reads from the settings file. Steps find their controls through m_dialog, which is set
// only while such a run lasts.
constexpr const wchar_t* kStudiesUid = L"1.2.999.98.1";
constexpr const wchar_t* kPatientsUid = L"1.2.999.98.2";
// The upper 16 bits are the DICOM group and the lower 16 the element: 0x00080060 is what the tests
// type as "0008" and "0060" into the two fields of a tag edit.
constexpr unsigned long kModalityTag = 0x00080060;
constexpr unsigned long kDescriptionTag = 0x00081030;
// The group and element fields of a tag edit.
constexpr int kConfigTagGroup = 1234;
constexpr int kConfigTagElement = 1235;

// Null while no message box shows. ClickAt answers false for null, so a step that presses a box's
// button is tried again until the box is there.
CWnd* ConfigShownBoxButton(int id) {
    CWnd* box = NTest::ShownBox();
    return box ? box->GetDlgItem(id) : nullptr;
}

// The kinds of a view's events.
class CConfigViewEvents : public TIObserver<CUIWLViewEvent> {
public:
    // The kinds are kept in the order of arrival, duplicates included, so comparing with a single
    // Changed also proves that no second event came.
    void OnNotify(const CUIWLViewEvent& event) override { kinds.push_back(event.GetKind()); }
    std::vector<int> kinds;
};

// Holds the key of the stored views and the pointer to the running dialog, with helpers that build
// steps. The step lists are built before the dialog exists, so the helpers capture control ids or
// lookup functions, never windows, and look the control up when the step runs.
class ConfigDialogOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        NTest::CQueueGridOnXTest::SetUp();
        // The tag edits of the filter and font condition dialogs.
        NTagWidgetsTest::AddBundles(m_bundles, {"TagWidgets_en-us.lvlang"});
        MachineKey(L"Worklists");
        // The views live in the user layer, the same file that UserLayerDump, StoredValue and
        // StoredList later open with sqlite3.
        CGKey worklists;
        ASSERT_TRUE(worklists.OpenUser(L"Worklists"));
        ASSERT_TRUE(m_viewsKey.SetKey(worklists, L"Views"));
        // Every test starts with the pointer at the same place, wherever the test before left it.
        ASSERT_TRUE(Xdo("mousemove 1275 1020"));
    }
    void TearDown() override {
        // The manager is one object for the whole process and would carry this test's views into
        // the next one; it lets go of them before the base class takes its environment down.
        CUIWLViewMgr::Instance()->Terminate();
        NTest::CQueueGridOnXTest::TearDown();
    }

    // Two stored views, "Studies" of the study list and "Patients" of the patient
    // list, read by the process's view manager; prepare changes them before.
    void MakeViews(const std::function<void(IUIWLView*)>& prepare = {}) {
        const std::pair<const wchar_t*, std::pair<const wchar_t*, const wchar_t*>> views[] = {
            {L"Studies", {kStudiesUid, NTest::kStudyListUid}}, {L"Patients", {kPatientsUid, NTest::kPatientListUid}}};
        for (const auto& [description, ids] : views) {
            // These objects serve only to write the settings. The manager makes its own views from
            // the key in Init below, so a test must work on what ManagedView returns.
            const ref_ptr<CUIWLView> view(new CUIWLView());
            // A failed ASSERT leaves this helper but not the test that called it, which is why the
            // tests check the result of ManagedView again before they use it.
            ASSERT_TRUE(view->InitEx(&m_viewsKey, description, CGUID(ids.first), CGUID(ids.second), nullptr));
            // Called once for each view and before Store, so the changes reach the settings. A
            // caller that wants to change just one view has to look at its UID.
            if (prepare) prepare(view.get());
            ASSERT_TRUE(view->Store());
        }
        ASSERT_TRUE(CUIWLViewMgr::Instance()->Init(m_viewsKey));
    }
    // The manager's view of that UID.
    static ref_ptr<IUIWLView> ManagedView(const wchar_t* uid) {
        RGR<IUIWLView> views;
        CUIWLViewMgr::Instance()->GetViewList(&views);
        for (const auto& view : views)
            if (view && view->GetUID() == CGUID(uid)) return ref_ptr<IUIWLView>(view.get());
        // Null when the manager has no view of that UID, for example because MakeViews stopped
        // early.
        return {};
    }

    // The shown configuration dialog, once it shows.
    static CUIDlgViewConfig* ShownConfig() {
        // The dialog is recognised by its template number in the window property "ID", not by its
        // title. Hidden windows are passed over, so the answer stays null until the dialog can be
        // clicked.
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() &&
                reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) == CUIDlgViewConfig::kTemplate)
                return dynamic_cast<CUIDlgViewConfig*>(w);
        return nullptr;
    }
    // A shown dialog of the template.
    template <class D>
    static D* Shown(UINT templateId) {
        // The same search as in ShownConfig for the dialogs opened on top of the configuration. A
        // window with the right number but another class than D gives null through the
        // dynamic_cast.
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) == templateId)
                return dynamic_cast<D*>(w);
        return nullptr;
    }
    // Null outside a run. Several steps use the result unchecked; they rely on RunShowing having
    // found the dialog before the first step is tried.
    CWnd* Item(int id) const { return m_dialog ? m_dialog->GetDlgItem(id) : nullptr; }

    // Runs the view's Config, the steps once the dialog shows (m_dialog from
    // then on); true when all were done.
    bool RunConfig(IUIWLView* view, std::vector<Step> steps, bool* confirmed) {
        // *confirmed is written when Config returns, which is after a step has closed the dialog.
        // The tests preset it to the opposite of what their first run should give, so a value
        // never written fails the check.
        return RunShowing([&] { *confirmed = view->Config(&m_parent); }, std::move(steps));
    }
    // The same for any command that shows the dialog.
    bool RunShowing(const std::function<void()>& command, std::vector<Step> steps) {
        // Cleared before and after the run: the window is gone when the command returns, and a
        // second run in the same test has to find its own dialog.
        m_dialog = nullptr;
        const bool done = DriveModal(
            command,
            [this] {
                // Looked up until found and then kept, so the steps go on reaching the
                // configuration dialog while a filter or font dialog stands above it.
                if (!m_dialog) m_dialog = ShownConfig();
                return m_dialog != nullptr;
            },
            std::move(steps));
        m_dialog = nullptr;
        return done;
    }

    static bool ClickAt(CWnd* control, bool onTheLeft) {
        if (!control) return false;
        CRect r;
        control->GetWindowRect(&r);
        // Window rectangles are in screen coordinates, which is what xdotool's mousemove takes. A
        // control from x 100 to 300 is clicked at 106 on its left, as buttons and check boxes are,
        // or at 296 on its right, as edits are.
        const int x = onTheLeft ? r.left + 6 : r.right - 4;
        // No --sync: it waits for a motion that never comes when the pointer is there already.
        return Xdo("mousemove " + std::to_string(x) + " " + std::to_string(r.CenterPoint().y) + " click 1");
    }
    // The step is done once the click is sent and does not wait for its effect. Where the next
    // step depends on the effect, a step that checks it must stand between them.
    Step Press(int id) {
        return [this, id] { return ClickAt(Item(id), true); };
    }
    // Used as a step it waits for the state, since a false answer is tried again. Anything other
    // than BST_CHECKED counts as not checked, and a missing control is never a match.
    Step Checked(int id, bool checked) {
        return [this, id, checked] {
            auto* box = static_cast<CButton*>(Item(id));
            return box && (box->GetCheck() == BST_CHECKED) == checked;
        };
    }
    // Steps: the edit's text replaced by typing.
    void TypeInto(std::vector<Step>* steps, int id, const std::string& text) {
        TypeInto(steps, [this, id] { return Item(id); }, text);
    }
    // The edit comes as a function because it may belong to a dialog that an earlier step has yet
    // to open; it may return null until then.
    static void TypeInto(std::vector<Step>* steps, const std::function<CWnd*()>& edit, const std::string& text) {
        steps->push_back([edit] { return ClickAt(edit(), false); });
        // Clicked again until it has the keyboard: a closing message box may swallow a click.
        steps->push_back([edit] {
            if (CWnd::GetFocus() && CWnd::GetFocus() == edit()) return true;
            ClickAt(edit(), false);
            return false;
        });
        // Selecting all and deleting comes first, so the typed text replaces the old one; for an
        // empty text this is all that is typed. The text is passed in single quotes and must not
        // contain one itself.
        steps->push_back(Keys("key --delay 30 ctrl+a BackSpace"));
        if (!text.empty()) steps->push_back(Keys("type --delay 40 '" + text + "'"));
        // Waits until all the keys have arrived. Without it the next step could press OK on a
        // half-typed text.
        steps->push_back([edit, text] { return NTest::WindowText(edit()) == text; });
    }
    // Steps: OK or a button pressed, the box that it shows read into *text and answered with the button.
    void Answer(std::vector<Step>* steps, int pressed, std::string* text, int answer = IDOK) {
        steps->push_back(Press(pressed));
        // Tried again while no box shows; *text ends up with the first text that is not empty. It
        // must outlive the run, as the step only holds the pointer.
        steps->push_back([text] { return !(*text = NTest::ShownBoxText()).empty(); });
        steps->push_back([answer] { return ClickAt(ConfigShownBoxButton(answer), true); });
        // Waits for the box to close. Otherwise a following Answer could read the old box's text
        // as its own, or a click could land while the box still blocks the dialog.
        steps->push_back([] { return NTest::ShownBoxText().empty(); });
    }

    // The user layer as sqlite3 dumps it.
    static std::string UserLayerDump() {
        std::string out;
        // The whole database as SQL text, so that two dumps are equal only if no key or value
        // changed. Error output is joined to the result to show up in the failure message.
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() + "' .dump 2>&1", &out),
                  0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        return out;
    }
    // The stored value of the view of that UID as sqlite3 shows it: a text
    // value's characters, a number in decimal; "<none>" when it is missing.
    static std::string StoredValue(const wchar_t* uid, const std::string& name) {
        // Finds the key whose "UID" value begins with the given UID; the trailing % lets a closing
        // NUL in the stored text match too. It is a prefix match: a view ending in .98.10 would
        // also be found for .98.1, so no test UID may begin with another one.
        const std::string viewKey = "(SELECT key FROM vals WHERE name = 'UID' AND CAST(data AS TEXT) LIKE '" +
                                    CString(uid).ToUtf8() + "%')";
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                                 "' \"SELECT CASE WHEN typeof(data) = 'integer' THEN data ELSE CAST(data AS TEXT) END" +
                                 " FROM vals WHERE name = '" + name + "' AND key IN " + viewKey + "\" 2>&1",
                             &out),
                  0)
            << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '\0')) out.pop_back();
        return out.empty() ? "<none>" : out;
    }

    // The entries of a stored list of the view of that UID.
    static std::vector<std::string> StoredList(const wchar_t* uid, const std::string& name) {
        // The list is one value with NULs between its entries, which plain text output would not
        // carry reliably. It is therefore read as hex digits and taken apart below.
        const std::string viewKey = "(SELECT key FROM vals WHERE name = 'UID' AND CAST(data AS TEXT) LIKE '" +
                                    CString(uid).ToUtf8() + "%')";
        std::string hex;
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8() +
                                 "' \"SELECT hex(data) FROM vals WHERE name = '" + name + "' AND key IN " + viewKey +
                                 "\" 2>&1",
                             &hex),
                  0)
            << hex;
        // Each entry ends with a NUL.
        std::vector<std::string> entries(1);
        // Two digits make one byte, up to the line end of the output: 4354004D5200 gives "CT", a
        // NUL that opens the next entry, "MR" and a NUL that opens one more.
        for (std::size_t at = 0; at + 1 < hex.size() && hex[at] != '\n'; at += 2) {
            const char c = static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
            if (c == '\0')
                entries.emplace_back();
            else
                entries.back() += c;
        }
        // Drops the empty entry that the last NUL opened, leaving "CT" and "MR" in the example
        // above. A missing value has no digits at all and ends here as an empty list.
        entries.pop_back();
        return entries;
    }

    CGKeyEnumParent m_viewsKey;
    CUIDlgViewConfig* m_dialog = nullptr;
};

// A refused OK leaves the dialog open, so one run tries a taken name, an empty one and then one
// that is accepted.
TEST_F(ConfigDialogOnX, NamesOfOtherViewsAndEmptyNamesAreRefusedItsOwnIsKept) {
    MakeViews();
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    CConfigViewEvents events;
    studies->AttachObserver(&events);

    std::string taken, empty;
    // The first step doubles as a check that the dialog opens with the view's own name.
    std::vector<Step> steps{[this] { return NTest::WindowText(Item(CUIDlgViewConfig::kName)) == "Studies"; }};
    TypeInto(&steps, CUIDlgViewConfig::kName, "Patients");
    Answer(&steps, IDOK, &taken);
    TypeInto(&steps, CUIDlgViewConfig::kName, "");
    Answer(&steps, IDOK, &empty);
    // Names compare exactly: another case is another name.
    TypeInto(&steps, CUIDlgViewConfig::kName, "patients");
    steps.push_back(Press(IDOK));
    bool confirmed = false;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(taken, "A view of this name exists already. Please enter another name.");
    EXPECT_EQ(empty, "Please enter a name for the view.");
    EXPECT_EQ(studies->GetDescription().ToUtf8(), "patients");
    EXPECT_EQ(StoredValue(kStudiesUid, "Description"), "patients");
    // OK was pressed three times, but the two refusals must not be reported: observers hear of one
    // change.
    EXPECT_EQ(events.kinds, std::vector<int>{CUIWLViewEvent::Changed});

    // Its own name again.
    steps = {Press(IDOK)};
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(StoredValue(kStudiesUid, "Description"), "patients");
    EXPECT_EQ(StoredValue(kPatientsUid, "Description"), "Patients");
    // The observer is a local object while the manager keeps the view beyond the test body, so the
    // view must forget it here.
    studies->DetachObserver(&events);
}

TEST_F(ConfigDialogOnX, PollTimeShowsWholeMinutesAndIsStoredInThem) {
    MakeViews([](IUIWLView* view) {
        // One and a half minutes show as 1, since the rest is dropped, and OK writes 1 * 60000 =
        // 60000 back. The reconnect time does the same in seconds: 5500 shows as 5 and is stored
        // as 5000. Pressing OK with nothing typed thus still rounds both.
        view->SetPollTime(90000);
        view->SetReconnectTime(5500);
    });
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    std::string poll, reconnect;
    std::vector<Step> steps{[&] {
                                poll = NTest::WindowText(Item(CUIDlgViewConfig::kPollTime));
                                reconnect = NTest::WindowText(Item(CUIDlgViewConfig::kReconnectTime));
                                return true;
                            },
                            Press(IDOK)};
    bool confirmed = false;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(poll, "1");
    EXPECT_EQ(reconnect, "5");
    EXPECT_EQ(studies->GetPollTime(), 60000);
    EXPECT_EQ(StoredValue(kStudiesUid, "PollTime"), "60000");
    EXPECT_EQ(StoredValue(kStudiesUid, "ReconnectTime"), "5000");

    // Typed values beyond the arrows' range count as well; minutes whose
    // milliseconds would not fit are refused, and the edit gets the keyboard back.
    steps.clear();
    // 99999 minutes would be 5,999,940,000 ms, more than 32 bits can hold.
    TypeInto(&steps, CUIDlgViewConfig::kPollTime, "99999");
    TypeInto(&steps, CUIDlgViewConfig::kReconnectTime, "0");
    steps.push_back(Press(IDOK));
    // After the click on OK the keyboard returns to the poll time only through the refusal, so
    // this step waits for it. The dialog stays open with the typed 0 for the reconnect time, which
    // the second OK then stores beside 45 * 60000 = 2700000.
    steps.push_back([this] { return CWnd::GetFocus() && CWnd::GetFocus() == Item(CUIDlgViewConfig::kPollTime); });
    TypeInto(&steps, CUIDlgViewConfig::kPollTime, "45");
    steps.push_back(Press(IDOK));
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(StoredValue(kStudiesUid, "PollTime"), "2700000");
    EXPECT_EQ(StoredValue(kStudiesUid, "ReconnectTime"), "0");
}

TEST_F(ConfigDialogOnX, TheInitialQueryGoesAndComesWithItsCheckBox) {
    NDcm::CSet query;
    query.InsertValue(NDcm::CTag(static_cast<unsigned int>(kModalityTag)), L"CT");
    MakeViews([&](IUIWLView* view) {
        // The two views start in opposite states, so one loop covers switching the query off and
        // switching it on.
        if (view->GetUID() == CGUID(kStudiesUid))
            view->SetInitialQuery(query);
        else
            view->ClearInitialQuery();
    });
    struct SCase {
        const wchar_t* uid;
        bool before;
    };
    for (const SCase& c : {SCase{kStudiesUid, true}, SCase{kPatientsUid, false}}) {
        SCOPED_TRACE(c.before);
        const ref_ptr<IUIWLView> view = ManagedView(c.uid);
        ASSERT_TRUE(view);
        // Read before the dialog runs, to be compared with what OK leaves behind.
        const std::string stored = StoredValue(c.uid, "InitialQuery");
        bool editable = false;
        std::vector<Step> steps{Checked(CUIDlgViewConfig::kDoInitialQuery, c.before),
                                [&] {
                                    editable = Item(CUIDlgViewConfig::kInitialQueryButton)->IsWindowEnabled() != FALSE;
                                    return true;
                                },
                                Press(CUIDlgViewConfig::kDoInitialQuery),
                                Checked(CUIDlgViewConfig::kDoInitialQuery, !c.before),
                                [this, &c] {
                                    return (Item(CUIDlgViewConfig::kInitialQueryButton)->IsWindowEnabled() != FALSE) ==
                                           !c.before;
                                },
                                Press(IDOK)};
        bool confirmed = false;
        ASSERT_TRUE(RunConfig(view.get(), steps, &confirmed));
        EXPECT_TRUE(confirmed);
        EXPECT_EQ(editable, c.before) << "the query button follows the check box";
        NDcm::CSet now;
        EXPECT_EQ(view->GetInitialQuery(&now), !c.before);
        // Empty in both cases: switching off discards the CT query, and switching on starts a view
        // that had none with an empty query, which still counts as an initial query.
        EXPECT_TRUE(now.IsEmpty());
        EXPECT_EQ(StoredValue(c.uid, "DoInitialQuery"), c.before ? "0" : "1");
        if (c.before) {
            // Makes sure that there was a stored query at the start; without this the comparison
            // below could pass on a value that was never written.
            EXPECT_NE(stored, "<none>");
            EXPECT_NE(stored, StoredValue(c.uid, "InitialQuery")) << "the query is gone";
        }
    }
}

TEST_F(ConfigDialogOnX, CancelLeavesTheUserLayerAsItWas) {
    MakeViews([](IUIWLView* view) { view->SetPollTime(120000); });
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    // Taken after MakeViews has stored the views, so the dump holds them as the dialog finds them.
    const std::string before = UserLayerDump();
    // Proves that the dump really holds the views' settings. Two empty dumps would be equal as
    // well and the test would show nothing.
    ASSERT_NE(before.find("PollTime"), std::string::npos);
    const int filters = studies->GetAllFilters().GetSize();

    std::string question;
    std::vector<Step> steps;
    // The steps touch the name, a number, a check box, the fonts, the sorting and the filter list,
    // so that a setting written before OK would show in the dump or in the view.
    TypeInto(&steps, CUIDlgViewConfig::kName, "Renamed");
    TypeInto(&steps, CUIDlgViewConfig::kPollTime, "9");
    steps.push_back(Press(CUIDlgViewConfig::kDoInitialQuery));
    steps.push_back(Press(CUIDlgViewConfig::kFontsToAllViews));
    steps.push_back(Press(CUIDlgViewConfig::kSortNone));
    steps.push_back([this] {
        static_cast<CListCtrl*>(Item(CUIDlgViewConfig::kFilterList))
            ->SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        return true;
    });
    Answer(&steps, CUIDlgViewConfig::kFilterDelete, &question, IDYES);
    steps.push_back([this, filters] {
        // The filter is gone from the dialog's list already, while the view must still have it
        // after Cancel.
        return static_cast<CListCtrl*>(Item(CUIDlgViewConfig::kFilterList))->GetItemCount() == filters - 1;
    });
    steps.push_back(Press(IDCANCEL));
    bool confirmed = true;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(question, "Do you want to delete the selected filter?");
    EXPECT_EQ(UserLayerDump(), before);
    EXPECT_EQ(studies->GetDescription().ToUtf8(), "Studies");
    EXPECT_EQ(studies->GetPollTime(), 120000);
    EXPECT_EQ(studies->GetAllFilters().GetSize(), filters);
    EXPECT_EQ(studies->GetSortType(), VST_HEADERS);
}

TEST_F(ConfigDialogOnX, FiltersAreListedAndDeletedOnlyWhenConfirmed) {
    MakeViews([](IUIWLView* view) {
        // A reference to the view's own list, so the changes below are in the view when MakeViews
        // stores it. The first filter is to show as "On" with "CT,MR", the second as "Off" with no
        // values.
        RGR<CUIWLFilter>& filters = view->GetAllFilters();
        ASSERT_GE(filters.GetSize(), 2);
        RG<CString> initial;
        initial.Add(L"CT");
        initial.Add(L"MR");
        filters[0]->SetInitial(initial);
        filters[1]->Enable(false);
    });
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    const int count = studies->GetAllFilters().GetSize();
    const unsigned long kept = studies->GetAllFilters()[0]->GetTag();
    auto list = [this] { return static_cast<CListCtrl*>(Item(CUIDlgViewConfig::kFilterList)); };
    std::vector<std::vector<std::string>> rows;
    std::string editNone, deleteNone, question;
    std::vector<Step> steps{[&] {
        for (int row = 0; row < list()->GetItemCount(); ++row)
            rows.push_back({list()->GetItemText(row, 0).ToUtf8(), list()->GetItemText(row, 1).ToUtf8(),
                            list()->GetItemText(row, 2).ToUtf8()});
        return true;
    }};
    // Edit and delete are pressed while no row is selected yet, so these two must stay ahead of
    // the step that selects one.
    Answer(&steps, CUIDlgViewConfig::kFilterEdit, &editNone);
    Answer(&steps, CUIDlgViewConfig::kFilterDelete, &deleteNone);
    steps.push_back([&] {
        // Focus and selection are set together on the second row, leaving the first filter as the
        // one that must survive.
        list()->SetItemState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        return true;
    });
    // After No the row is still there and still selected, so the same button is pressed again
    // without a new selection and answered with Yes.
    Answer(&steps, CUIDlgViewConfig::kFilterDelete, &question, IDNO);
    steps.push_back([&] { return list()->GetItemCount() == count; });
    Answer(&steps, CUIDlgViewConfig::kFilterDelete, &question, IDYES);
    steps.push_back([&] { return list()->GetItemCount() == count - 1; });
    steps.push_back(Press(IDOK));
    bool confirmed = false;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    ASSERT_EQ(static_cast<int>(rows.size()), count);
    EXPECT_EQ(rows[0][1], "On");
    EXPECT_EQ(rows[0][2], "CT,MR");
    EXPECT_EQ(rows[1][1], "Off");
    EXPECT_EQ(rows[1][2], "");
    EXPECT_EQ(editNone, "Please select an entry in the list first.");
    EXPECT_EQ(deleteNone, editNone);
    ASSERT_EQ(studies->GetAllFilters().GetSize(), count - 1);
    // The count alone would not tell which filter went; the first one's tag shows that it was the
    // selected row.
    EXPECT_EQ(studies->GetAllFilters()[0]->GetTag(), kept);
    const std::vector<std::string> stored = StoredList(kStudiesUid, "Filter");
    ASSERT_EQ(static_cast<int>(stored.size()), count - 1);
    EXPECT_NE(stored[0].find("CT,MR"), std::string::npos) << stored[0];
}

// Study fonts: two conditions, then the default; a series condition and the series default.
void ConditionalFonts(IUIWLView* view) {
    RGR<CUIWLFont>& fonts = view->GetFonts();
    fonts.RemoveAll();
    // A font without a condition appears in both its forms, with kNoTag for the studies and with 0
    // for the series. The buttons have to treat the two alike.
    const std::tuple<int, unsigned long, const wchar_t*> rows[] = {
        {RIS_ITEM_STUDY, kDescriptionTag, L"Head"},
        {RIS_ITEM_STUDY, kModalityTag, L"CT"},
        {RIS_ITEM_STUDY, CUIWLFont::kNoTag, L""},
        {RIS_ITEM_SERIES, kModalityTag, L"MR"},
        {RIS_ITEM_SERIES, 0, L""},
    };
    for (const auto& [kind, tag, value] : rows) {
        CUIWLFont* font = new CUIWLFont(kind, L"Arial", 0);
        font->m_conditionTag = tag;
        font->m_conditionValue = value;
        fonts.Add(font);
    }
}

TEST_F(ConfigDialogOnX, FontButtonsFollowTheFocusedFontWhichMovesWithinItsKind) {
    MakeViews(ConditionalFonts);
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    auto fonts = [this] { return static_cast<CListCtrl*>(Item(CUIDlgViewConfig::kFontList)); };
    auto focused = [fonts] { return fonts()->GetNextItem(-1, LVNI_FOCUSED); };
    // The user's click on the first row (the rows lie below the list's header).
    auto clickFirstRow = [fonts] {
        CRect header;
        fonts()->GetHeaderCtrl()->GetWindowRect(&header);
        return Xdo("mousemove " + std::to_string(header.left + 20) + " " + std::to_string(header.bottom + 6) + " click 1");
    };
    // Per focused row: new, delete, condition, up, down.
    const int buttons[] = {CUIDlgViewConfig::kFontNew, CUIDlgViewConfig::kFontDelete, CUIDlgViewConfig::kFontCondition,
                           CUIDlgViewConfig::kFontUp, CUIDlgViewConfig::kFontDown};
    // With no focus nothing is enabled. Row 0 can go down past the other study condition, row 1
    // only up, because the study default stays last. Row 3 is the single series condition and can
    // go nowhere. The defaults in rows 2 and 4 can only serve as the source of a new font.
    const std::vector<std::pair<int, std::string>> cases = {
        {-1, "00000"}, {0, "11101"}, {1, "11110"}, {2, "10000"}, {3, "11100"}, {4, "10000"}};
    std::vector<std::string> seen;
    auto states = [this, &buttons] {
        std::string s;
        for (int id : buttons) s += Item(id)->IsWindowEnabled() ? '1' : '0';
        return s;
    };
    std::string noFont;
    std::vector<Step> steps;
    // Asked before any row is clicked, as the message comes only while no font is focused.
    Answer(&steps, CUIDlgViewConfig::kFontChoose, &noFont);
    for (const auto& [row, expected] : cases) {
        // The first row is clicked and the later ones are reached with the Down key from there, so
        // the cases must stay in ascending order without gaps.
        if (row == 0) steps.push_back(clickFirstRow);
        if (row > 0) steps.push_back(Keys("key Down"));
        // Waits for the focus to arrive before the buttons are read. The capture is written as row
        // = row because C++17 lambdas cannot capture a structured binding by name alone.
        steps.push_back([focused, row = row] { return focused() == row; });
        steps.push_back([&seen, states] { return seen.push_back(states()), true; });
    }
    // The first study condition goes down below the second, keeping the focus, and is deleted there.
    std::string question;
    CString first, second;
    // Back from row 4 to the first row, where the move begins.
    steps.push_back(clickFirstRow);
    steps.push_back([&] {
        first = fonts()->GetItemText(0, 2);
        second = fonts()->GetItemText(1, 2);
        // Both conditions must read differently, or the exchange checked after the move could not
        // be seen.
        return focused() == 0 && first != second;
    });
    steps.push_back(Press(CUIDlgViewConfig::kFontDown));
    steps.push_back([&] {
        return focused() == 1 && fonts()->GetItemText(1, 2) == first && fonts()->GetItemText(0, 2) == second;
    });
    // Adds one more entry to the states seen, after those of the cases; it is the one that
    // seen.back() is compared with below.
    steps.push_back([&seen, states] { return seen.push_back(states()), true; });
    Answer(&steps, CUIDlgViewConfig::kFontDelete, &question, IDNO);
    steps.push_back([fonts] { return fonts()->GetItemCount() == 5; });
    Answer(&steps, CUIDlgViewConfig::kFontDelete, &question, IDYES);
    steps.push_back([fonts] { return fonts()->GetItemCount() == 4; });
    steps.push_back(Press(IDOK));
    bool confirmed = false;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    ASSERT_EQ(seen.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(seen[i], cases[i].second) << "row " << cases[i].first;
    EXPECT_EQ(seen.back(), "11110") << "moved down: only up is left";
    EXPECT_EQ(noFont, "Please select an entry in the list first.");
    EXPECT_EQ(question, "Do you want to delete the selected font?");
    std::vector<std::string> values;
    for (const auto& font : studies->GetFonts()) values.push_back(font->m_conditionValue.ToUtf8());
    // "Head" was moved to row 1 and deleted there, so "CT" now leads the study fonts and the
    // remaining order is unchanged.
    EXPECT_EQ(values, (std::vector<std::string>{"CT", "", "MR", ""}));
    const std::vector<std::string> stored = StoredList(kStudiesUid, "Font");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_NE(stored[0].find("| CT"), std::string::npos) << stored[0];
    EXPECT_NE(stored[2].find("| MR"), std::string::npos) << stored[2];
}

TEST_F(ConfigDialogOnX, FontsGoToEveryViewWithOneChangeEach) {
    MakeViews([](IUIWLView* view) {
        if (view->GetUID() == CGUID(kStudiesUid)) ConditionalFonts(view);
    });
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    const ref_ptr<IUIWLView> patients = ManagedView(kPatientsUid);
    ASSERT_TRUE(studies && patients);
    // The patients view must not have five fonts beforehand, or finding five afterwards would not
    // prove that they were copied.
    ASSERT_NE(patients->GetFonts().GetSize(), 5);
    CConfigViewEvents studyEvents, patientEvents;
    studies->AttachObserver(&studyEvents);
    patients->AttachObserver(&patientEvents);
    CUIDlgViewConfig dialog(&m_parent, studies.get(), studies->GetDescription());
    INT_PTR result = 0;
    ASSERT_TRUE(RunShowing([&] { result = dialog.DoModal(); },
                           {Press(CUIDlgViewConfig::kFontsToAllViews), Checked(CUIDlgViewConfig::kFontsToAllViews, true),
                            Press(IDOK)}));
    EXPECT_EQ(result, IDOK);
    // The studies view is both the edited view and one of all views, yet it may report its change
    // only once.
    EXPECT_EQ(studyEvents.kinds, std::vector<int>{CUIWLViewEvent::Changed});
    EXPECT_EQ(patientEvents.kinds, std::vector<int>{CUIWLViewEvent::Changed});
    for (IUIWLView* view : {studies.get(), patients.get()}) {
        ASSERT_EQ(view->GetFonts().GetSize(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(view->GetFonts()[i]->ToText().ToUtf8(), studies->GetFonts()[i]->ToText().ToUtf8());
    }
    // Equal texts but different objects: a later change to a font of one view must not show in the
    // other.
    EXPECT_NE(patients->GetFonts()[0], studies->GetFonts()[0]) << "each view its own copies";
    studies->DetachObserver(&studyEvents);
    patients->DetachObserver(&patientEvents);
}

TEST_F(ConfigDialogOnX, LooksAsItsPicture) {
    MakeViews();
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    // A count that stays at -1 means that the comparison did not run or could not be made; the
    // test asks for at least 0 as well as for less than 300.
    int differing = -1;
    std::vector<Step> steps{[&] {
                                differing = DiffersFromShot(m_dialog, "configdlg_view");
                                return true;
                            },
                            Press(IDCANCEL)};
    bool confirmed = true;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_FALSE(confirmed);
    EXPECT_GE(differing, 0);
    EXPECT_LT(differing, 300);
}

TEST_F(ConfigDialogOnX, ANewFilterNeedsATagNoOtherFilterHas) {
    MakeViews();
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    const int count = studies->GetAllFilters().GetSize();
    // The test needs this tag to be taken from the start, as it types it to be refused.
    ASSERT_TRUE(studies->GetFilter(0x00080061, false)) << "a tag in use";
    auto filterDialog = [] { return Shown<CUIDlgViewFilter>(CUIDlgViewFilter::kTemplate); };
    // Gives a function that looks up the field of the tag edit at the time of each step; it
    // answers null until the filter dialog and its tag edit exist.
    auto tagField = [filterDialog](int field) {
        return [filterDialog, field]() -> CWnd* {
            CUIDlgViewFilter* dialog = filterDialog();
            return dialog && dialog->GetTagEdit() ? dialog->GetTagEdit()->GetDlgItem(field) : nullptr;
        };
    };
    auto press = [filterDialog](int id) {
        return [filterDialog, id] { return filterDialog() && ClickAt(filterDialog()->GetDlgItem(id), true); };
    };
    std::string refused;
    // The filter dialog opens on top of the configuration, and this wait keeps the typing back
    // until it shows.
    std::vector<Step> steps{Press(CUIDlgViewConfig::kFilterNew), [filterDialog] { return filterDialog() != nullptr; }};
    TypeInto(&steps, tagField(kConfigTagGroup), "0008");
    TypeInto(&steps, tagField(kConfigTagElement), "0061");
    steps.push_back(press(IDOK));
    steps.push_back([&] { return !(refused = NTest::ShownBoxText()).empty(); });
    steps.push_back([] { return ClickAt(ConfigShownBoxButton(IDOK), true); });
    steps.push_back([] { return NTest::ShownBoxText().empty(); });
    // The refusal leaves the filter dialog open with its group field as typed, so changing the
    // element is enough to get 0008,0060.
    TypeInto(&steps, tagField(kConfigTagElement), "0060");
    steps.push_back(press(IDOK));
    steps.push_back([this, count] {
        return static_cast<CListCtrl*>(Item(CUIDlgViewConfig::kFilterList))->GetItemCount() == count + 1;
    });
    steps.push_back(Press(IDOK));
    bool confirmed = false;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    CString taken;
    // The expected message is loaded from the string resources, so the check follows the wording
    // of the loaded language.
    NUi::LoadStringW(10173, &taken);
    EXPECT_EQ(refused, taken.ToUtf8());
    ASSERT_EQ(studies->GetAllFilters().GetSize(), count + 1);
    // A new filter is appended: with count filters before, it stands at index count.
    EXPECT_EQ(studies->GetAllFilters()[count]->GetTag(), kModalityTag);
    EXPECT_TRUE(studies->GetAllFilters()[count]->MustBeSaved());
    const std::vector<std::string> stored = StoredList(kStudiesUid, "Filter");
    ASSERT_EQ(static_cast<int>(stored.size()), count + 1);
    // rfind with start position 0 can match only at the beginning, so this asks whether the stored
    // text starts with the tag.
    EXPECT_EQ(stored.back().rfind("0x00080060", 0), 0u) << stored.back();
}

TEST_F(ConfigDialogOnX, ANewConditionalFontStandsAboveItsSource) {
    MakeViews();
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    // A copy of the list, needed for the comparison after OK has changed the view's own.
    RGR<CUIWLFont> before = studies->GetFonts();
    ASSERT_GE(before.GetSize(), 4);
    // Row 2 will be the source of the new font, and the dialog is expected to name its kind as
    // "Study".
    ASSERT_EQ(before[2]->m_kind, RIS_ITEM_STUDY);
    auto fonts = [this] { return static_cast<CListCtrl*>(Item(CUIDlgViewConfig::kFontList)); };
    auto fontDialog = [] { return Shown<CUIDlgViewFont>(CUIDlgViewFont::kTemplate); };
    auto tagField = [fontDialog](int field) {
        return [fontDialog, field]() -> CWnd* {
            CUIDlgViewFont* dialog = fontDialog();
            return dialog && dialog->GetTagEdit() ? dialog->GetTagEdit()->GetDlgItem(field) : nullptr;
        };
    };
    std::string kind;
    // A click focuses row 0 and two Down keys lead to row 2. The focus is checked at both stops,
    // since the font dialog takes the focused font as its source.
    std::vector<Step> steps{[fonts] {
                                CRect header;
                                fonts()->GetHeaderCtrl()->GetWindowRect(&header);
                                return Xdo("mousemove " + std::to_string(header.left + 20) + " " +
                                           std::to_string(header.bottom + 6) + " click 1");
                            },
                            [fonts] { return fonts()->GetNextItem(-1, LVNI_FOCUSED) == 0; }, Keys("key Down Down"),
                            [fonts] { return fonts()->GetNextItem(-1, LVNI_FOCUSED) == 2; },
                            Press(CUIDlgViewConfig::kFontNew), [fontDialog] { return fontDialog() != nullptr; },
                            [&] { return !(kind = NTest::WindowText(fontDialog()->GetDlgItem(CUIDlgViewFont::kKindEdit))).empty(); }};
    TypeInto(&steps, tagField(kConfigTagGroup), "0008");
    TypeInto(&steps, tagField(kConfigTagElement), "0060");
    TypeInto(&steps, [fontDialog]() -> CWnd* { return fontDialog() ? fontDialog()->GetDlgItem(CUIDlgViewFont::kValueEdit) : nullptr; },
             "CT");
    steps.push_back([fontDialog] { return fontDialog() && ClickAt(fontDialog()->GetDlgItem(IDOK), true); });
    // The new font must be in the list before OK is pressed on the configuration dialog.
    steps.push_back([fonts, &before] { return fonts()->GetItemCount() == before.GetSize() + 1; });
    steps.push_back(Press(IDOK));
    bool confirmed = false;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(kind, "Study");
    const RGR<CUIWLFont>& after = studies->GetFonts();
    ASSERT_EQ(after.GetSize(), before.GetSize() + 1);
    // The new font takes the source's index 2 and pushes the source to 3, so its condition is met
    // before that of the source in list order.
    EXPECT_EQ(after[2]->m_kind, RIS_ITEM_STUDY);
    EXPECT_EQ(after[2]->m_conditionTag, kModalityTag);
    EXPECT_EQ(after[2]->m_conditionValue.ToUtf8(), "CT");
    EXPECT_EQ(after[2]->m_font.ToString().ToUtf8(), before[2]->m_font.ToString().ToUtf8()) << "the source's face and size";
    // From index 3 on everything has moved down by one: after[3] is the source, before[2], and
    // after[4] is before[3].
    for (int i = 3; i < after.GetSize(); ++i) EXPECT_EQ(after[i]->ToText().ToUtf8(), before[i - 1]->ToText().ToUtf8()) << i;
    const std::vector<std::string> stored = StoredList(kStudiesUid, "Font");
    ASSERT_EQ(static_cast<int>(stored.size()), before.GetSize() + 1);
    EXPECT_NE(stored[2].find("| CT"), std::string::npos) << stored[2];
}

TEST_F(ConfigDialogOnX, TheChosenListIsShownTranslatedAndStoredByItsUid) {
    // Added before the dialog opens, because the list names are translated when they are filled
    // in. The last of the three names checked below is this translation, not the list's own name.
    CTxtTranslator::Instance()->AddTranslation(L"Modality work list", L"Work list here", L"Worklist");
    MakeViews();
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    auto combo = [this] { return static_cast<CComboBox*>(Item(CUIDlgViewConfig::kList)); };
    std::vector<std::string> shown;
    std::vector<Step> steps{[&] {
        for (int i = 0; i < combo()->GetCount(); ++i) {
            CString text;
            combo()->GetLBText(i, text);
            shown.push_back(text.ToUtf8());
        }
        // Index 1 is "Local studies", the list that MakeViews gave the studies view.
        return combo()->GetCurSel() == 1;
    }};
    // The keyboard moves from the name to the list, whose next entry it takes.
    steps.push_back([this] { return ClickAt(Item(CUIDlgViewConfig::kName), false); });
    steps.push_back([this] { return CWnd::GetFocus() == Item(CUIDlgViewConfig::kName); });
    steps.push_back(Keys("key Tab"));
    // Relies on the list box following the name directly in the tab order.
    steps.push_back([combo] { return CWnd::GetFocus() == combo(); });
    steps.push_back(Keys("key Down"));
    steps.push_back([combo] { return combo()->GetCurSel() == 2; });
    steps.push_back(Press(IDOK));
    bool confirmed = false;
    ASSERT_TRUE(RunConfig(studies.get(), steps, &confirmed));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(shown, (std::vector<std::string>{"Local patients", "Local studies", "Work list here"}));
    // The view keeps the list by its UID, so the translated name never reaches the settings.
    EXPECT_EQ(studies->GetListUID(), CGUID(NTest::kWorkListUid));
    EXPECT_EQ(StoredValue(kStudiesUid, "ListUID"), CString(NTest::kWorkListUid).ToUtf8());
}

TEST_F(ConfigDialogOnX, WithoutTheRisListsTheViewsSettingsShowAndOkKeepsThem) {
    MakeViews([](IUIWLView* view) {
        view->SetPollTime(120000);
        ConditionalFonts(view);
    });
    const ref_ptr<IUIWLView> studies = ManagedView(kStudiesUid);
    ASSERT_TRUE(studies);
    // No RIS plug-in answers for the lists any more.
    Manager()->Terminate();
    CUIDlgViewConfig dialog(&m_parent, studies.get(), studies->GetDescription());
    INT_PTR result = 0;
    std::string poll;
    int rows = -1;
    bool nameLocked = false;
    ASSERT_TRUE(RunShowing([&] { result = dialog.DoModal(); },
                           {[&] {
                                poll = NTest::WindowText(Item(CUIDlgViewConfig::kPollTime));
                                rows = static_cast<CListCtrl*>(Item(CUIDlgViewConfig::kFontList))->GetItemCount();
                                nameLocked = !Item(CUIDlgViewConfig::kName)->IsWindowEnabled() &&
                                             !Item(CUIDlgViewConfig::kList)->IsWindowEnabled();
                                return true;
                            },
                            Press(IDOK)}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_log->Logged(11444), std::vector<std::string>{"Could not query for META list"});
    // 120000 ms are 2 minutes: the settings come from the view itself and show without the lists.
    EXPECT_EQ(poll, "2");
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(nameLocked) << "the name and the list cannot change";
    // No list could be chosen, so the dialog has no key for one; OK is accepted all the same and
    // leaves the poll time, fonts and sorting as they were.
    EXPECT_FALSE(dialog.GetListKey().IsValid());
    EXPECT_EQ(studies->GetPollTime(), 120000);
    EXPECT_EQ(studies->GetFonts().GetSize(), 5);
    EXPECT_EQ(studies->GetSortType(), VST_HEADERS);
}

} // namespace
