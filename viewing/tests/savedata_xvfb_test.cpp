// The Save Data dialog on a real X display (Xvfb), driven by xdotool and its
// own controls while it runs modal: the advanced area closed and opened again
// (its height, the setting kept for the next time, grabs compared with
// tests/shots/), Save held back while the presentation-state label is not
// valid, the status choice and the change mask handed back, and the skip
// option that answers without showing the dialog.
#include "modal_xvfb_fixture.h"
#include "storesql.h"

#include "../../common/tests/hostdouble.h"
#include "../../tagwidgets/tests/langbundles.h"
#include "common/desktop/lvwndpresstatelabel.h"
#include "platform/ui/controls.h"
#include "testsupport/shotcompare.h"
#include "viewing/core/viewchanges.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/dlgsavedata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The tests run the Save Data dialog modally and work it through a list of steps, each a condition
// to wait for and an action to take once it holds. Shown finds the dialog by its template number,
// and WhenShown stores it in a pointer that the later steps share, so that step has to come first.
// Clicks and keys go through xdotool, while states are read from the controls directly. When the
// dialog has closed, its answer, change mask, stored settings and grabs are compared with what was
// expected.
CWnd* Shown(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == templateId) return w;
    }
    return nullptr;
}

std::string Text(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// Error output is merged into the text, so a failed xdotool call reports its reason. The check is
// non-fatal and the step goes on after it.
void Xdo(const std::string& args) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << out;
}

// A check box takes clicks on its box and text only: it is clicked near its left end.
void ClickOn(CWnd* control, bool nearLeft = false) {
    CRect r;
    control->GetWindowRect(&r);
    // For a box from x 100 to 300 the centre would be 200, possibly right of its text; near the
    // left end it is clicked at 106.
    const CPoint at = nearLeft ? CPoint(r.left + 6, r.CenterPoint().y) : r.CenterPoint();
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
}

// Into a combo box's edit part: its rectangle reaches down over its list, so near its top.
void ClickInto(CWnd* combo) {
    CRect r;
    combo->GetWindowRect(&r);
    Xdo("mousemove " + std::to_string(r.left + 8) + " " + std::to_string(r.top + 8) + " click 1");
}

// The focus lies on the combo box's inner edit, child 1001, and not on the combo itself. Typing
// has to wait for this, or the keys would go to another control.
bool HoldsKeyboard(CWnd* combo) {
    CWnd* edit = combo->GetDlgItem(1001);
    return edit && CWnd::GetFocus() == edit;
}

int Height(CWnd* wnd) {
    CRect r;
    wnd->GetWindowRect(&r);
    return r.Height();
}

// These three expect the control to exist: a wrong id is a null pointer here, not a false.
bool Enabled(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
bool Visible(CWnd* d, int id) { return d->GetDlgItem(id)->IsWindowVisible() != FALSE; }
// A box in the third, undetermined state counts as not ticked.
bool Ticked(CWnd* d, int id) { return static_cast<CButton*>(d->GetDlgItem(id))->GetCheck() == BST_CHECKED; }

// The label window's editable label box.
// (The label window took the placeholder's id; the placeholder stays, hidden.)
CWnd* LabelBox(CWnd* d) {
    // The label window cannot be asked for by id, since the hidden placeholder has the same one.
    // It is recognised by the combo box it contains, and the result is null while no child has
    // one.
    for (CWnd* child = d->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (CWnd* box = child->GetDlgItem(CLVWndPresstateLabel::kLabelCombo)) return box;
    return nullptr;
}

// The order is kept and becomes the order of the dialog's status entries, which the tests choose
// by index.
RG<CString> Strings(std::initializer_list<const wchar_t*> texts) {
    RG<CString> out;
    for (const wchar_t* t : texts) out.Add(t);
    return out;
}

class SaveDataOnX : public NTest::CModalOnX {
protected:
    void SetUp() override {
        CModalOnX::SetUp();
        if (HasFatalFailure()) return;
        // The English texts must be loaded for the captions the tests compare, such as "&Advanced
        // >>".
        NTagWidgetsTest::AddBundles(m_bundles, {"Viewing_en-us.lvlang", "Common_en-us.lvlang"});
        MachineKey(L"Modules\\Viewing");
        ASSERT_TRUE(CViewModuleInfo::Instance()->Init(0, m_host.Host()));
    }
    void TearDown() override {
        // Ended before the base class takes down the desk that Init was run on.
        CViewModuleInfo::Instance()->Terminate();
        CModalOnX::TearDown();
    }
    INT_PTR Run(const std::function<INT_PTR()>& run, std::vector<SModalStep> steps) {
        // The last argument is the way out: it posts Cancel to the visible top-level windows, so
        // that a modal loop still running can return.
        return RunModalSteps(run, std::move(steps), [] {
            for (CWnd* w : NUi::GetTopLevelWindows())
                if (w->IsWindowVisible()) w->PostMessage(WM_COMMAND, IDCANCEL);
        });
    }
    // The dialog's settings as sqlite3 reads the user's layer.
    std::vector<std::string> Settings() const { return NViewTest::Values(UserFile(), "Modules\\Viewing\\SaveData"); }
    // Takes the address of the caller's pointer because the window does not exist yet when the
    // steps are listed. The condition fills it in as soon as the dialog is visible.
    static SModalStep WhenShown(CWnd** d, std::function<void()> act) {
        return {[d] { return (*d = Shown(CDlgSaveData::kTemplate)) != nullptr; }, std::move(act)};
    }
    // A grab of the dialog compared with the committed picture of that name.
    static SModalStep Grab(CWnd** d, const std::string& name, std::string* file) {
        *file = std::string(std::getenv("LV_XVFB_OUT") ? std::getenv("LV_XVFB_OUT") : ".") + "/" + name;
        // A picture left from an earlier run must not be compared in place of a new one.
        std::remove(file->c_str());
        // The grab is made in the condition, so it is tried again until it succeeds, with the
        // window's rectangle read anew; the action has nothing left to do. The file name is used
        // through its pointer and must outlive the run.
        return {[d, file] {
                    CRect area;
                    (*d)->GetWindowRect(&area);
                    return NTest::GrabAgain(NTest::CScreenArea(area), *file);
                },
                [] {}};
    }
    static void Compare(const std::string& grab, const std::string& name) {
        const std::string committed = std::string(LV_VIEWING_SHOTS) + "/" + name;
        // With LV_WRITE_SHOTS set, a missing picture is created from the grab and then compared
        // with itself. One that exists is not overwritten, so it has to be deleted before it can
        // be renewed.
        if (std::getenv("LV_WRITE_SHOTS") && !std::filesystem::exists(committed))
            std::filesystem::copy_file(grab, committed);
        EXPECT_TRUE(NTest::ShotWithin(grab, committed, 400));
    }

    NTest::CHostDouble m_host{{L"Viewing"}};
};

TEST_F(SaveDataOnX, TheAdvancedAreaClosesAndOpensAgainAtItsHeightAndIsRememberedOpen) {
    int closed = 0, open = 0, closedAgain = 0, openAgain = 0, reopened = 0;
    bool boxHiddenWhenClosed = false, boxShownWhenOpen = false;
    std::string closedText, openText, closedGrab, openGrab;
    CWnd* d = nullptr;
    {
        CDlgSaveData dialog(nullptr, false);
        dialog.SetLabels(L"READ", Strings({L"READ", L"VERIFIED"}));
        // No automatic label (the time of day) in the grabs.
        dialog.SetChangeFlags(VC_NEW_OBJECTS | VC_PRESENTATION_STATES);
        // A click travels through the X server and takes effect some time later. The step after it
        // therefore waits until the height differs from the last one measured, going from closed
        // to open, closed again and open again.
        const INT_PTR result = Run([&] { return dialog.DoModal(); },
                                   {WhenShown(&d,
                                              [&] {
                                                  closed = Height(d);
                                                  closedText = Text(d->GetDlgItem(CDlgSaveData::kAdvanced));
                                                  boxHiddenWhenClosed = !Visible(d, CDlgSaveData::kPresentationStates);
                                              }),
                                    Grab(&d, "savedata_closed.png", &closedGrab),
                                    {[] { return true; }, [&] { ClickOn(d->GetDlgItem(CDlgSaveData::kAdvanced)); }},
                                    {[&] { return Height(d) != closed; },
                                     [&] {
                                         open = Height(d);
                                         openText = Text(d->GetDlgItem(CDlgSaveData::kAdvanced));
                                         boxShownWhenOpen = Visible(d, CDlgSaveData::kPresentationStates);
                                     }},
                                    Grab(&d, "savedata_open.png", &openGrab),
                                    {[] { return true; }, [&] { ClickOn(d->GetDlgItem(CDlgSaveData::kAdvanced)); }},
                                    {[&] { return Height(d) != open; },
                                     [&] {
                                         // Measured before the click, because the next condition
                                         // compares the height with this value.
                                         closedAgain = Height(d);
                                         ClickOn(d->GetDlgItem(CDlgSaveData::kAdvanced));
                                     }},
                                    {[&] { return Height(d) != closedAgain; },
                                     [&] {
                                         openAgain = Height(d);
                                         // Posted rather than sent, so the dialog's own loop
                                         // handles it after this step has returned.
                                         d->PostMessage(WM_COMMAND, IDCANCEL);
                                     }}});
        EXPECT_EQ(result, IDCANCEL);
    }
    EXPECT_TRUE(boxHiddenWhenClosed) << "a fresh store keeps the area closed";
    EXPECT_TRUE(boxShownWhenOpen);
    EXPECT_EQ(closedText, "&Advanced >>");
    EXPECT_EQ(openText, "&Advanced <<");
    EXPECT_GT(open, closed);
    EXPECT_EQ(closedAgain, closed);
    EXPECT_EQ(openAgain, open);
    Compare(closedGrab, "savedata_closed.png");
    Compare(openGrab, "savedata_open.png");
    // The dialog was cancelled, yet the open area is remembered: the setting does not depend on
    // the answer. An entry reads key, name and value with "|" between them, the key in lower case.
    const std::vector<std::string> settings = Settings();
    EXPECT_NE(std::find(settings.begin(), settings.end(), "modules\\viewing\\savedata\\dialog|Advanced|1"),
              settings.end())
        << ::testing::PrintToString(settings);

    // The next dialog opens with the area open, at the same height.
    CDlgSaveData next(nullptr, false);
    next.SetLabels(L"READ", Strings({L"READ"}));
    next.SetChangeFlags(VC_REPORTS);
    bool shownOpen = false;
    Run([&] { return next.DoModal(); }, {WhenShown(&d, [&] {
            reopened = Height(d);
            shownOpen = Visible(d, CDlgSaveData::kReports);
            d->PostMessage(WM_COMMAND, IDCANCEL);
        })});
    EXPECT_TRUE(shownOpen);
    // The change flags differ from those of the first dialog, and the height must still be the
    // same.
    EXPECT_EQ(reopened, open);
}

TEST_F(SaveDataOnX, SaveIsOffWhileThePresentationStatesAreTickedWithAnInvalidLabel) {
    // Opened with the area open, as the user left it.
    {
        CGKey user = CViewModuleInfo::Instance()->GetKeyUser();
        CGKey dialogKey;
        ASSERT_TRUE(dialogKey.Open(user, L"SaveData\\Dialog", true));
        ASSERT_TRUE(dialogKey.SetTagBool(L"Advanced", true));
    }
    CDlgSaveData dialog(nullptr, false);
    dialog.SetLabels(L"READ", Strings({L"READ", L"VERIFIED"}));
    // The presentation states are reported as changed by a call of their own and are not in this
    // mask; the ticked box adds their flag on Save.
    dialog.SetChangeFlags(VC_MARK_SEEN);
    dialog.SetPresentationStatesChanged(true);
    CWnd* d = nullptr;
    struct SSeen {
        bool ticked, save, label;
    };
    std::vector<SSeen> seen;
    // Takes one snapshot per stage. The calls below must stay in step with the rows of the table
    // they are compared with.
    const auto look = [&] {
        seen.push_back(
            {Ticked(d, CDlgSaveData::kPresentationStates), Enabled(d, IDYES), LabelBox(d)->IsWindowEnabled() != FALSE});
    };
    bool othersEnabled = true;
    const INT_PTR result = Run([&] { return dialog.DoModal(); },
                               {WhenShown(&d,
                                          [&] {
                                              look(); // the automatic label is valid
                                              // Reports, images and key notes are neither in the
                                              // mask nor reported as changed, so their boxes must
                                              // be disabled.
                                              othersEnabled = Enabled(d, CDlgSaveData::kReports) ||
                                                              Enabled(d, CDlgSaveData::kImages) ||
                                                              Enabled(d, CDlgSaveData::kKeyNote);
                                              ClickInto(LabelBox(d));
                                          }),
                                {[&] { return HoldsKeyboard(LabelBox(d)); }, [&] { Xdo("key ctrl+a BackSpace"); }},
                                {[&] { return !Enabled(d, IDYES); },
                                 [&] {
                                     look(); // no label
                                     ClickOn(d->GetDlgItem(CDlgSaveData::kPresentationStates), true);
                                 }},
                                {[&] { return !Ticked(d, CDlgSaveData::kPresentationStates); },
                                 [&] {
                                     look(); // not saved: the label does not matter
                                     ClickOn(d->GetDlgItem(CDlgSaveData::kPresentationStates), true);
                                 }},
                                {[&] { return Ticked(d, CDlgSaveData::kPresentationStates); },
                                 [&] {
                                     look(); // ticked again, still no label
                                     ClickInto(LabelBox(d));
                                 }},
                                {[&] { return HoldsKeyboard(LabelBox(d)); }, [&] { Xdo("type --delay 30 CHEST"); }},
                                {[&] { return Enabled(d, IDYES); },
                                 [&] {
                                     look();
                                     // The other status chosen.
                                     auto* status = static_cast<CComboBox*>(d->GetDlgItem(CDlgSaveData::kStatus));
                                     // Entry 1 is VERIFIED. It differs from the current READ,
                                     // which is why VC_NEW_STATUS is in the mask at the end.
                                     status->SetCurSel(1);
                                     // A real click, so that Save has to be enabled for the dialog
                                     // to close with IDYES.
                                     ClickOn(d->GetDlgItem(IDYES));
                                 }}});
    EXPECT_EQ(result, IDYES);
    EXPECT_FALSE(othersEnabled) << "kinds of change that are not pending cannot be chosen";
    // Fatal, because the loop below uses the same index for both tables.
    ASSERT_EQ(seen.size(), 5u);
    // Save is off just when the box is ticked and the label is empty: ticked with no label gives
    // false, unticked with no label gives true. The label box follows the tick alone.
    const SSeen want[] = {
        {true, true, true}, {true, false, true}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].ticked, want[i].ticked) << i;
        EXPECT_EQ(seen[i].save, want[i].save) << i;
        EXPECT_EQ(seen[i].label, want[i].label) << i;
    }
    // VC_MARK_SEEN comes back as it went in; the other two flags come from the ticked box and the
    // chosen status.
    EXPECT_EQ(dialog.GetChangeFlags(), static_cast<DWORD>(VC_MARK_SEEN | VC_PRESENTATION_STATES | VC_NEW_STATUS));
    EXPECT_EQ(dialog.GetStatus(), L"VERIFIED");
    EXPECT_EQ(dialog.GetPresentationLabel(), L"CHEST");
}

TEST_F(SaveDataOnX, TheStatusChoiceAndTheMaskHandedBack) {
    struct SCase {
        const char* name;
        bool readOnly;
        std::initializer_list<const wchar_t*> statuses;
        int choose; // -1: leave the offered entry
        DWORD mask;
        const char* shown; // the entries, "|" between them
        bool choiceEnabled;
        const char* status;
        DWORD after;
    };
    // The offered entry is the one that equals the current status exactly: for READ among
    // "Read|READ" it is the second. Choosing "Read" differs in case alone and still counts as a
    // new status. With no status to choose from, a VC_NEW_STATUS given in the mask is taken out
    // again, and with fewer than two entries the choice is disabled.
    const SCase cases[] = {
        {"read-only", true, {L"READ", L"VERIFIED"}, -1, VC_REPORTS, "(read-only)", false, "(read-only)", VC_REPORTS},
        {"no status possible",
         false,
         {},
         -1,
         VC_REPORTS | VC_NEW_STATUS,
         "(no status change possible)",
         false,
         "(no status change possible)",
         VC_REPORTS},
        {"one status", false, {L"READ"}, -1, VC_KEY_NOTE, "READ", false, "READ", VC_KEY_NOTE},
        {"offered kept", false, {L"Read", L"READ"}, -1, VC_NEW_OBJECTS, "Read|READ", true, "READ", VC_NEW_OBJECTS},
        {"case differs",
         false,
         {L"Read", L"READ"},
         0,
         VC_NEW_OBJECTS,
         "Read|READ",
         true,
         "Read",
         VC_NEW_OBJECTS | VC_NEW_STATUS},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        RG<CString> statuses;
        for (const wchar_t* s : c.statuses) statuses.Add(s);
        CDlgSaveData dialog(nullptr, c.readOnly);
        dialog.SetLabels(L"READ", statuses);
        dialog.SetChangeFlags(c.mask);
        dialog.SetCaption(L"Save 1 of 2");
        // Holds for the read-only case too, since reports are pending there; the other cases are
        // not read-only.
        EXPECT_FALSE(dialog.CanSkip());
        CWnd* d = nullptr;
        std::string shown, caption;
        bool choiceEnabled = false;
        const INT_PTR result = Run([&] { return dialog.DoModal(); }, {WhenShown(&d, [&] {
                                       auto* box = static_cast<CComboBox*>(d->GetDlgItem(CDlgSaveData::kStatus));
                                       for (int i = 0; i < box->GetCount(); ++i) {
                                           CString text;
                                           box->GetLBText(i, text);
                                           // Joins the entries in list order, so the comparison
                                           // covers their number and order as well as their text.
                                           shown += (i ? "|" : "") + text.ToUtf8();
                                       }
                                       caption = Text(d);
                                       choiceEnabled = box->IsWindowEnabled() != FALSE;
                                       // Chosen before the answer is posted, so the dialog closes
                                       // with this entry selected.
                                       if (c.choose >= 0) box->SetCurSel(c.choose);
                                       d->PostMessage(WM_COMMAND, IDYES);
                                   })});
        EXPECT_EQ(result, IDYES);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(caption, "Save 1 of 2");
        EXPECT_EQ(choiceEnabled, c.choiceEnabled);
        EXPECT_EQ(dialog.GetStatus().ToUtf8(), c.status);
        EXPECT_EQ(dialog.GetChangeFlags(), c.after);
    }
}

TEST_F(SaveDataOnX, DoNotSaveLeavesTheMaskAndTheSkipOptionAnswersWithSave) {
    {
        CDlgSaveData dialog(nullptr, false);
        dialog.SetLabels(L"READ", Strings({L"READ", L"VERIFIED"}));
        dialog.SetChangeFlags(VC_REPORTS | VC_NEW_STATUS);
        CWnd* d = nullptr;
        // The answer is posted once the tick is seen, because the click on the skip option arrives
        // later than the step that made it.
        const INT_PTR result =
            Run([&] { return dialog.DoModal(); },
                {WhenShown(&d, [&] { ClickOn(d->GetDlgItem(IDC_UI_SKIP_DIALOG), true); }),
                 {[&] { return Ticked(d, IDC_UI_SKIP_DIALOG); }, [&] { d->PostMessage(WM_COMMAND, IDNO); }}});
        EXPECT_EQ(result, IDNO);
        // After "do not save" the mask comes back whole. VC_NEW_STATUS stays in it although no
        // other status was chosen, unlike after Save.
        EXPECT_EQ(dialog.GetChangeFlags(), static_cast<DWORD>(VC_REPORTS | VC_NEW_STATUS));
    }
    const std::vector<std::string> settings = Settings();
    // The option is stored the other way round: ticking "skip" writes ShowDialog as 0, and it does
    // so even when the answer is not to save.
    EXPECT_NE(std::find(settings.begin(), settings.end(), "modules\\viewing\\savedata\\dialog|ShowDialog|0"),
              settings.end())
        << ::testing::PrintToString(settings);
    // Not shown the next time: Save at once.
    CDlgSaveData dialog(nullptr, false);
    dialog.SetLabels(L"READ", Strings({L"READ", L"VERIFIED"}));
    dialog.SetChangeFlags(VC_REPORTS);
    // There are no steps because no window is expected: DoModal returns IDYES by itself and leaves
    // the mask alone.
    EXPECT_EQ(Run([&] { return dialog.DoModal(); }, {}), IDYES);
    EXPECT_EQ(dialog.GetChangeFlags(), static_cast<DWORD>(VC_REPORTS));
}

TEST_F(SaveDataOnX, CanSkipOnlyReadOnlyStudiesWithNothingPending) {
    struct SCase {
        bool readOnly;
        DWORD mask;
        bool presentationStatesChanged;
        bool newKeyNotes;
        bool canSkip;
    };
    // Skipping needs a read-only study. A new status, the seen mark and VC_OTHER_OBJECT do not
    // stand in its way, whereas reports, changed presentation states or new key notes each do. The
    // last row has nothing pending and still cannot be skipped, as it is not read-only.
    const SCase cases[] = {
        {true, 0, false, false, true},
        {true, VC_NEW_STATUS | VC_MARK_SEEN | VC_OTHER_OBJECT, false, false, true},
        {true, VC_REPORTS, false, false, false},
        {true, 0, true, false, false},
        {true, 0, false, true, false},
        {false, 0, false, false, false},
    };
    for (const SCase& c : cases) {
        // The dialog is not run here: CanSkip answers from the values set on the object.
        CDlgSaveData dialog(nullptr, c.readOnly);
        dialog.SetChangeFlags(c.mask);
        dialog.SetPresentationStatesChanged(c.presentationStatesChanged);
        dialog.SetNewKeyNotes(c.newKeyNotes);
        EXPECT_EQ(dialog.CanSkip(), c.canSkip)
            << c.readOnly << " " << c.mask << " " << c.presentationStatesChanged << " " << c.newKeyNotes;
    }
}

} // namespace
