// The query dialog on a real X display (Xvfb), driven by xdotool: one
// editor per query field, picked by the field's kind and stacked above the
// buttons; typed values handed back as query keys (dates in the user's
// locale, names with the wildcard flag, "*" alone no key); the kept query
// switched on and off, surviving a restart through the user's settings; and
// Cancel, which changes nothing.
#include "xvfb_fixture.h"

#include "queuegrid/dialogs/dlgquery.h"
#include "queuegrid/dialogs/querykeeper.h"
#include "queuegrid/header/wlqueryctrlkinds.h"

#include "platform/registry.h"
#include "queuegrid/control/queuegrid.h"
#include "queuegrid/control/wlview.h"
#include "queuegrid/header/wlheaderctrl.h"
#include "tagwidgets/translator.h"
#include "testsupport/compiledlocale.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Tests fill a CUIWLDlgQuery with Set and hand Run a list of steps that act on the modal dialog or
// check it; Get then gives the query keys. A step that returns false is tried again, so a
// condition serves as a wait. Clicks and keys travel through the X server and take effect later,
// which is why most are followed by such a condition. CQueryKeeper is one instance shared by all
// dialogs, so TearDown ends it between tests. The last test lets the grid open the dialog itself.
constexpr unsigned long kName = 0x00100010;
constexpr unsigned long kPatientId = 0x00100020;
constexpr unsigned long kSex = 0x00100040;
constexpr unsigned long kStudyDate = 0x00080020;
constexpr unsigned long kStudyTime = 0x00080030;
constexpr unsigned long kModality = 0x00080060;
constexpr unsigned long kStudyStatus = 0x0032000A;
constexpr unsigned long kAccession = 0x00080050;

// The keys of a query as "gggeeeee=value" lines, in tag order.
std::string KeyText(const NDcm::CSet& set) {
    std::string out;
    for (const NDcm::CElement& element : set) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(element.GetTag()));
        // A blank follows each key, the last one too, so the expected texts end with one.
        out += std::string(tag) + "=" + element.GetValue().GetUnformattedString().ToUtf8() + " ";
    }
    return out;
}

// The order of the list matters: the dialog stacks its editors in it and gives the first one the
// keyboard.
RGR<CUIWLTagDescription> Fields(const std::vector<std::pair<unsigned long, const wchar_t*>>& fields) {
    RGR<CUIWLTagDescription> list;
    for (const auto& [tag, title] : fields) list.Add(new CUIWLTagDescription(tag, title));
    return list;
}

// Steps are closures that run later, while the dialog is modal. They hold the dialog by reference
// and look its controls up only when run; a slot in m_slots carries a found control from one step
// to the next and, as a member, outlives the steps.
class QueryDialogOnX : public NTest::CQueueGridOnXTest {
protected:
    void SetUp() override {
        // The user's locale decides how dates are typed; it is read from the environment at every use.
        m_env.Set("LC_ALL", "en_US.UTF-8");
        NTest::CQueueGridOnXTest::SetUp();
        // The application's key, as installed: its user layer holds the settings.
        MachineKey();
        // Puts the pointer at a fixed place, so a test does not start where the last click of
        // another left it.
        ASSERT_TRUE(Xdo("mousemove 1275 1020"));
    }
    void TearDown() override {
        // A fresh kept query for the next test, as after a restart.
        CQueryKeeper::Instance()->Terminate();
        NTest::CQueueGridOnXTest::TearDown();
    }

    // A click 6 pixels inside the left edge hits the mark of a check box or radio button. One 4
    // pixels before the right edge of an edit puts the caret behind its text.
    static bool ClickAt(CWnd* control, bool onTheLeft) {
        CRect r;
        control->GetWindowRect(&r);
        const int x = onTheLeft ? r.left + 6 : r.right - 4;
        // With --sync xdotool waits for the pointer to arrive, so the click cannot fall on the
        // place it came from.
        return Xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(r.CenterPoint().y) + " click 1");
    }
    // Steps: a click into an edit (at its right end), then waiting until it has the keyboard.
    static std::vector<Step> ClickOn(CWnd** control) {
        // Takes the address of the slot, because the control is not yet known when the list of
        // steps is built. The slot must be filled by an earlier step.
        return {[control] { return ClickAt(*control, false); }, [control] { return CWnd::GetFocus() == *control; }};
    }
    // A step: a click on a button, check box or radio button of the dialog or its editor of the tag.
    static Step Press(CUIWLDlgQuery& dialog, int id, unsigned long tag = 0) {
        // Tag 0 means a control of the dialog itself, any other tag a child of that field's
        // editor. A control that is not there makes the step false, so it is tried again. id and
        // tag are copied, as the step outlives this call.
        return [&dialog, id, tag] {
            CWnd* control = tag ? Control(dialog, tag, id) : dialog.GetDlgItem(id);
            return control && ClickAt(control, true);
        };
    }
    static Step Until(std::function<bool()> condition) { return condition; }
    // The control of an editor of the dialog, found once the dialog shows.
    static CWnd* Control(CUIWLDlgQuery& dialog, unsigned long tag, int id) {
        for (int i = 0; i < dialog.GetEditorCount(); ++i)
            if (static_cast<unsigned long>(dialog.GetEditor(i)->GetTag()) == tag) return dialog.GetEditor(i)->GetDlgItem(id);
        return nullptr;
    }
    // Steps: a click into the editor's control, then the typed text.
    static std::vector<Step> TypeInto(CUIWLDlgQuery& dialog, unsigned long tag, int id, const std::string& text,
                                      CWnd** slot) {
        // The first step fills the slot that the click and the final comparison read, so it has to
        // stay in front. The old text is selected and deleted before typing, since a click alone
        // would add to it.
        std::vector<Step> steps{[&dialog, tag, id, slot] { return (*slot = Control(dialog, tag, id)) != nullptr; }};
        for (Step& s : ClickOn(slot)) steps.push_back(std::move(s));
        steps.push_back(Keys("key --delay 30 ctrl+a BackSpace"));
        // The text goes between single quotes of the command and so must hold none itself. An
        // empty text just leaves the field cleared.
        if (!text.empty()) steps.push_back(Keys("type --delay 40 '" + text + "'"));
        // Keystrokes arrive one by one, so the last step holds back what follows until the whole
        // text is in the field.
        steps.push_back([slot, text] { return NTest::WindowText(*slot) == text; });
        return steps;
    }

    // The query dialog that a command of the control shows, once it shows.
    static CUIWLDlgQuery* ShownQueryDialog() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() &&
                reinterpret_cast<std::uintptr_t>(w->GetProp(L"ID")) == CUIWLDlgQuery::kTemplate)
                return dynamic_cast<CUIWLDlgQuery*>(w);
        return nullptr;
    }
    // The user's value of the setting as sqlite3 shows it, empty when absent.
    static std::string StoredSetting(const std::string& name) {
        // sqlite3 runs as a process of its own on the user's settings file, so the test sees what
        // was written and not what the program holds in memory.
        const std::string file = NPlat::RegFileOfRoot(HKEY_CURRENT_USER).ToUtf8();
        if (!std::filesystem::exists(file)) return {};
        std::string out;
        // The row is looked up by value name alone, whatever key it belongs to. Error output is
        // merged into the result so that the failure message can show it.
        EXPECT_EQ(NTest::Run("sqlite3 -readonly '" + file +
                                 "' \"SELECT data FROM vals WHERE name = '" + name + "'\" 2>&1",
                             &out),
                  0)
            << "sqlite3 (Debian package sqlite3) is needed: " << out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // The user's locale for the test, put back after it.
    NTest::CScopedEnv m_env;
    // Controls found by steps.
    CWnd* m_slots[8] = {};
};

TEST_F(QueryDialogOnX, StacksOneEditorPerFieldByItsKindAboveTheButtons) {
    // A code table whose only values are the generic ones offers no list.
    for (const wchar_t* generic : {L"All", L"None", L"Unknown"})
        NVevavAzo::AddTranslation(NDcm::CTag(static_cast<unsigned int>(kStudyStatus)), generic, generic);
    struct SCase {
        unsigned long tag;
        const wchar_t* title;
        // type_info cannot be copied, but the objects typeid gives live as long as the program, so
        // a reference may be kept.
        const std::type_info& kind;
    };
    const std::vector<SCase> cases = {
        {kName, L"Patient's name", typeid(CUIWLQueryCtrlPN)},
        {kPatientId, L"Patient ID", typeid(CUIWLQueryCtrlStr)},
        {kSex, L"Sex", typeid(CUIWLQueryCtrlSex)},
        {kStudyDate, L"Study date", typeid(CUIWLQueryCtrlDate)},
        {kStudyTime, L"Study time", typeid(CUIWLQueryCtrlTime)},
        {kModality, L"Modality", typeid(CUIWLQueryCtrlCS)},
        {kStudyStatus, L"Study status", typeid(CUIWLQueryCtrlStr)},
    };
    std::vector<std::pair<unsigned long, const wchar_t*>> list;
    for (const SCase& c : cases) list.emplace_back(c.tag, c.title);

    // Without fields first: the template's size, no editor, and OK on nothing is refused.
    CSize bare;
    std::string refused;
    {
        CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryOff);
        NDcm::CSet none;
        dialog.Set(none, RGR<CUIWLTagDescription>());
        const INT_PTR result = Run(dialog, {[&] {
                                                CRect r;
                                                dialog.GetWindowRect(&r);
                                                // Size of the dialog without editors, to which the
                                                // second dialog must add exactly the heights of its
                                                // own.
                                                bare = r.Size();
                                                EXPECT_EQ(dialog.GetEditorCount(), 0);
                                                // Passes when no window has the keyboard or the one
                                                // that has it is without a parent, so no control
                                                // inside the dialog may hold it.
                                                EXPECT_EQ(CWnd::GetFocus() ? CWnd::GetFocus()->GetParent() : nullptr,
                                                          nullptr);
                                                return true;
                                            },
                                            Press(dialog, IDOK),
                                            [&] { return !(refused = NTest::ShownBoxText()).empty(); },
                                            [] { return NTest::CloseShownBox(), true; },
                                            Until([] { return NTest::ShownBoxText().empty(); }), Press(dialog, IDCANCEL)});
        // OK on an empty query showed a box and left the dialog open, so only the Cancel after it
        // ends Run.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(refused, "Please enter at least one query value.");
    }

    CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryOff);
    NDcm::CSet query;
    query.InsertValue(NDcm::CTag(static_cast<unsigned int>(kStudyTime)), L"000000");
    query.InsertValue(NDcm::CTag(static_cast<unsigned int>(kPatientId)), L"ID42");
    dialog.Set(query, Fields(list));
    // The checks use EXPECT and the step returns true whatever they find, so a failed check cannot
    // keep the dialog open waiting for it.
    const INT_PTR result = Run(dialog, {[&] {
        EXPECT_EQ(dialog.GetEditorCount(), static_cast<int>(cases.size()));
        // With another number of editors the index into cases below could run past its end.
        if (dialog.GetEditorCount() != static_cast<int>(cases.size())) return true;
        int top = 0;
        int heights = 0;
        CRect clientOf;
        for (int i = 0; i < dialog.GetEditorCount(); ++i) {
            CUIWLQueryCtrl* editor = dialog.GetEditor(i);
            const SCase& c = cases[static_cast<std::size_t>(i)];
            // typeid looks at the object's own class, so an editor derived from the expected class
            // would not pass.
            EXPECT_EQ(typeid(*editor), c.kind) << std::hex << c.tag;
            char name[16];
            std::snprintf(name, sizeof name, "%08lx", c.tag);
            EXPECT_EQ(NTest::WindowText(editor), name);
            CRect r;
            editor->GetWindowRect(&r);
            dialog.ScreenToClient(&r);
            EXPECT_EQ(r.top, top) << name << ": stacked right below the one before";
            EXPECT_EQ(r.left, 0) << name;
            if (i > 0) {
                EXPECT_EQ(r.Width(), clientOf.Width()) << name << ": all as wide as the widest";
            }
            clientOf = r;
            top = r.bottom;
            heights += r.Height();
        }
        for (int id : {IDOK, IDCANCEL, CUIWLDlgQuery::kClearButton, CUIWLDlgQuery::kHelpButton,
                       CUIWLDlgQuery::kKeepCheck}) {
            CRect r;
            dialog.GetDlgItem(id)->GetWindowRect(&r);
            dialog.ScreenToClient(&r);
            EXPECT_GE(r.top, top) << id << " lies below the editors";
            EXPECT_TRUE(dialog.GetDlgItem(id)->IsWindowVisible()) << id;
        }
        CRect window;
        dialog.GetWindowRect(&window);
        EXPECT_EQ(window.Height(), bare.cy + heights) << "the editors add their heights";
        // The first editor has the keyboard, on its input.
        CWnd* focus = CWnd::GetFocus();
        EXPECT_TRUE(focus && focus->GetParent() == dialog.GetEditor(0)) << NTest::WindowText(focus);
        // The caller's values show; a time of midnight shows empty.
        EXPECT_EQ(NTest::WindowText(Control(dialog, kPatientId, 1099)), "ID42");
        EXPECT_EQ(NTest::WindowText(Control(dialog, kStudyTime, 1193)), "");
        // The code list holds the translation table's texts.
        auto* combo = static_cast<CComboBox*>(Control(dialog, kModality, 1099));
        std::vector<std::string> entries;
        // Without a combo box the loop does not run, and the two lookups below fail in place of a
        // crash.
        for (int i = 0; combo && i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.push_back(text.ToUtf8());
        }
        EXPECT_NE(std::find(entries.begin(), entries.end(), "Computed Tomography"), entries.end());
        EXPECT_NE(std::find(entries.begin(), entries.end(), "Magnetic Resonance"), entries.end());
        return true;
    }, Press(dialog, IDCANCEL)});
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(QueryDialogOnX, TypedValuesBecomeTheQueryKeys) {
    struct SCase {
        const char* locale;
        bool wildcard;
        const char* name;
        const char* date;
        const char* expected;
        // Return typed in the date field presses the dialog's OK, not the editor's.
        bool byReturn = false;
    };
    // Each date is typed in its locale's order, and 03/15/2023 and 15.03.2023 both give 20230315.
    // Partial dates widen: 2/2024 gives 20240201-20240229. The wildcard is added to Sm*th but not
    // doubled on Smith*. F comes from the radio button pressed in each case, and the patient ID is
    // missing throughout because only an asterisk is typed there.
    const SCase cases[] = {
        {"en_US.UTF-8", false, "Smith^John", "03/15/2023", "00080020=20230315 00100010=Smith^John 00100040=F "},
        {"de_DE.UTF-8", true, "Smith^John", "15.03.2023", "00080020=20230315 00100010=Smith^John* 00100040=F "},
        {"en_US.UTF-8", true, "Sm*th", "2023", "00080020=20230101-20231231 00100010=Sm*th* 00100040=F "},
        {"en_US.UTF-8", true, "Smith*", "2/2024", "00080020=20240201-20240229 00100010=Smith* 00100040=F "},
        {"de_DE.UTF-8", false, "Smith", "02.2023", "00080020=20230201-20230228 00100010=Smith 00100040=F ", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.date + " " + c.name);
        m_env.Set("LC_ALL", c.locale);
        CGKey user;
        ASSERT_TRUE(user.OpenUser(CString(), false));
        user.SetTagBool(L"QueryPnWildcard", c.wildcard);

        CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryOff);
        NDcm::CSet query;
        dialog.Set(query, Fields({{kName, L"Name"}, {kPatientId, L"ID"}, {kSex, L"Sex"}, {kStudyDate, L"Date"}}));
        std::vector<Step> steps;
        Append(&steps, TypeInto(dialog, kName, 1110, c.name, &m_slots[0]));
        // "*" alone asks for anything: no key.
        Append(&steps, TypeInto(dialog, kPatientId, 1099, "*", &m_slots[1]));
        Append(&steps, TypeInto(dialog, kStudyDate, 584, c.date, &m_slots[2]));
        // Id 1079 also belongs to the second date field of the date editor, so the tag is needed
        // to reach the radio button of the sex editor.
        steps.push_back(Press(dialog, 1079, kSex));
        steps.push_back([&] { return static_cast<CButton*>(Control(dialog, kSex, 1079))->GetCheck() == BST_CHECKED; });
        if (c.byReturn) {
            // The click on the radio button took the keyboard away. Return goes to the control
            // that has it, so the date field is clicked again first.
            Append(&steps, ClickOn(&m_slots[2]));
            steps.push_back(Keys("key Return"));
        } else {
            steps.push_back(Press(dialog, IDOK));
        }
        ASSERT_EQ(Run(dialog, steps), IDOK);
        NDcm::CSet keys;
        // The dialog has already closed here; the keys must outlast its window.
        EXPECT_TRUE(dialog.Get(&keys));
        EXPECT_EQ(KeyText(keys), c.expected);
    }
}

TEST_F(QueryDialogOnX, AnUnreadableDateKeepsTheDialogOpen) {
    CUIWLDlgQuery dialog(&m_parent, true, false, CUIWLDlgQuery::KeepQueryOff);
    NDcm::CSet query;
    dialog.Set(query, Fields({{kStudyDate, L"Date"}}));
    std::string box;
    // There is no month 31, whichever of day and month comes first.
    std::vector<Step> steps = TypeInto(dialog, kStudyDate, 584, "31/31/2023", &m_slots[0]);
    steps.push_back(Press(dialog, IDOK));
    // The text is saved while the box is up, since the next step closes it.
    steps.push_back([&] { return !(box = NTest::ShownBoxText()).empty(); });
    steps.push_back([] { return NTest::CloseShownBox(), true; });
    // Waits until the box is gone, because typing goes on in the dialog behind it.
    steps.push_back([] { return NTest::ShownBoxText().empty(); });
    Append(&steps, TypeInto(dialog, kStudyDate, 584, "3/15/2023", &m_slots[0]));
    steps.push_back(Press(dialog, IDOK));
    // The refused OK did not end the dialog: IDOK comes from the second press, after a readable
    // date was typed into the same field.
    ASSERT_EQ(Run(dialog, steps), IDOK);
    // The message has to name the pattern the user should type, here the short date pattern of the
    // en_US locale chosen in SetUp.
    EXPECT_NE(box.find("M/d/yy"), std::string::npos) << box;
    NDcm::CSet keys;
    dialog.Get(&keys);
    EXPECT_EQ(KeyText(keys), "00080020=20230315 ");
}

// The blocks build on each other through CQueryKeeper: switched on with Doe, restarted, filled
// again, cancelled, switched off and finally bypassed. None can be moved or run alone, because
// each starts from the switch and the values the last one left.
TEST_F(QueryDialogOnX, TheKeptQueryOffersTheLastValuesWhileOnAndSurvivesARestart) {
    const RGR<CUIWLTagDescription> fields = Fields({{kName, L"Name"}, {kPatientId, L"ID"}});
    NDcm::CSet caller;
    caller.InsertValue(NDcm::CTag(static_cast<unsigned int>(kPatientId)), L"C1");
    // No field asks for this tag, so A9 must turn up neither in the dialog's keys nor in the kept
    // query.
    caller.InsertValue(NDcm::CTag(static_cast<unsigned int>(kAccession)), L"A9");
    auto keep = [](CUIWLDlgQuery& dialog) {
        return static_cast<CButton*>(dialog.GetDlgItem(CUIWLDlgQuery::kKeepCheck))->GetCheck() == BST_CHECKED;
    };
    EXPECT_EQ(StoredSetting("KeepQuery"), "") << "nothing is written before the user chose";
    // A missing setting counts as off.
    EXPECT_FALSE(CQueryKeeper::Instance()->IsKeepQuery());

    // Off at first: the caller's values show; the user turns keeping on and asks for Doe.
    {
        CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryStored);
        dialog.Set(caller, fields);
        std::vector<Step> steps{[&] {
            EXPECT_FALSE(keep(dialog));
            EXPECT_EQ(NTest::WindowText(Control(dialog, kPatientId, 1099)), "C1");
            return true;
        }};
        steps.push_back(Press(dialog, CUIWLDlgQuery::kKeepCheck));
        steps.push_back([&] { return keep(dialog); });
        Append(&steps, TypeInto(dialog, kName, 1110, "Doe", &m_slots[1]));
        steps.push_back(Press(dialog, IDOK));
        ASSERT_EQ(Run(dialog, steps), IDOK);
        NDcm::CSet keys;
        dialog.Get(&keys);
        EXPECT_EQ(KeyText(keys), "00100010=Doe 00100020=C1 ");
    }
    EXPECT_TRUE(CQueryKeeper::Instance()->IsKeepQuery());
    // The kept query is the whole set of confirmed keys, so it holds C1 too, which the caller
    // supplied and the user never typed.
    EXPECT_EQ(KeyText(CQueryKeeper::Instance()->GetQuery()), "00100010=Doe 00100020=C1 ");

    // A restart keeps the switch, not the values.
    CQueryKeeper::Instance()->Terminate();
    EXPECT_EQ(StoredSetting("KeepQuery"), "1");
    EXPECT_TRUE(CQueryKeeper::Instance()->IsKeepQuery());
    EXPECT_EQ(KeyText(CQueryKeeper::Instance()->GetQuery()), "");
    // Kept, though nothing yet: the fields start empty.
    {
        CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryStored);
        dialog.Set(caller, fields);
        std::vector<Step> steps{[&] {
            EXPECT_EQ(NTest::WindowText(Control(dialog, kPatientId, 1099)), "");
            return keep(dialog);
        }};
        Append(&steps, TypeInto(dialog, kName, 1110, "Doe", &m_slots[0]));
        steps.push_back(Press(dialog, IDOK));
        ASSERT_EQ(Run(dialog, steps), IDOK);
    }

    // The ID field was left empty and gives no key, so the kept query holds the name alone.
    EXPECT_EQ(KeyText(CQueryKeeper::Instance()->GetQuery()), "00100010=Doe ");

    // On: the kept values of the fields replace the caller's.
    NDcm::CSet other;
    other.InsertValue(NDcm::CTag(static_cast<unsigned int>(kPatientId)), L"C2");
    {
        CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryStored);
        dialog.Set(other, fields);
        // Cancel after changing everything changes nothing.
        std::vector<Step> steps{[&] {
            EXPECT_TRUE(keep(dialog));
            EXPECT_EQ(NTest::WindowText(Control(dialog, kName, 1110)), "Doe");
            // C2 must not fill the gap. While keeping is on, a field without a kept value stays
            // empty and does not fall back on the caller's.
            EXPECT_EQ(NTest::WindowText(Control(dialog, kPatientId, 1099)), "");
            return true;
        }};
        steps.push_back(Press(dialog, CUIWLDlgQuery::kKeepCheck));
        steps.push_back([&] { return !keep(dialog); });
        Append(&steps, TypeInto(dialog, kName, 1110, "Roe", &m_slots[1]));
        steps.push_back(Press(dialog, IDCANCEL));
        ASSERT_EQ(Run(dialog, steps), IDCANCEL);
    }
    EXPECT_TRUE(CQueryKeeper::Instance()->IsKeepQuery());
    EXPECT_EQ(KeyText(CQueryKeeper::Instance()->GetQuery()), "00100010=Doe ");

    // Turned off with a new query: that query is not kept, and the next dialog shows the caller's values.
    {
        CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryStored);
        dialog.Set(other, fields);
        std::vector<Step> steps{Press(dialog, CUIWLDlgQuery::kKeepCheck), [&] { return !keep(dialog); },
                                Press(dialog, CUIWLDlgQuery::kClearButton)};
        // Clear empties the fields but must not turn the keep box on again.
        steps.push_back([&] { return NTest::WindowText(Control(dialog, kName, 1110)).empty() && !keep(dialog); });
        Append(&steps, TypeInto(dialog, kName, 1110, "Roe", &m_slots[2]));
        steps.push_back(Press(dialog, IDOK));
        ASSERT_EQ(Run(dialog, steps), IDOK);
        NDcm::CSet keys;
        dialog.Get(&keys);
        EXPECT_EQ(KeyText(keys), "00100010=Roe ");
    }
    EXPECT_FALSE(CQueryKeeper::Instance()->IsKeepQuery());
    // Roe was handed back as a query but not kept. With the box off, OK stores the switch and
    // leaves the older values in place.
    EXPECT_EQ(KeyText(CQueryKeeper::Instance()->GetQuery()), "00100010=Doe ");
    {
        CUIWLDlgQuery dialog(&m_parent, false, false, CUIWLDlgQuery::KeepQueryStored);
        dialog.Set(other, fields);
        ASSERT_EQ(Run(dialog, {[&] {
                                   EXPECT_FALSE(keep(dialog));
                                   EXPECT_EQ(NTest::WindowText(Control(dialog, kName, 1110)), "");
                                   EXPECT_EQ(NTest::WindowText(Control(dialog, kPatientId, 1099)), "C2");
                                   return true;
                               },
                               Press(dialog, IDCANCEL)}),
                  IDCANCEL);
    }

    // A view definition neither offers nor touches the kept query.
    CQueryKeeper::Instance()->SetKeepQuery(true);
    {
        // The switch is on and KeepQueryStored is passed as before, yet the dialog must ignore
        // both: the box is hidden and disabled, and the caller's C2 shows. Only the two bool
        // arguments differ from the dialogs above.
        CUIWLDlgQuery dialog(&m_parent, true, true, CUIWLDlgQuery::KeepQueryStored);
        dialog.Set(other, fields);
        std::vector<Step> steps{[&] {
            CWnd* box = dialog.GetDlgItem(CUIWLDlgQuery::kKeepCheck);
            EXPECT_FALSE(box->IsWindowVisible());
            EXPECT_FALSE(box->IsWindowEnabled());
            EXPECT_EQ(NTest::WindowText(Control(dialog, kPatientId, 1099)), "C2");
            return true;
        }};
        Append(&steps, TypeInto(dialog, kName, 1110, "Poe", &m_slots[0]));
        steps.push_back(Press(dialog, IDOK));
        ASSERT_EQ(Run(dialog, steps), IDOK);
    }
    EXPECT_TRUE(CQueryKeeper::Instance()->IsKeepQuery());
    // Poe was confirmed with OK, but the kept Doe stays.
    EXPECT_EQ(KeyText(CQueryKeeper::Instance()->GetQuery()), "00100010=Doe ");
}

TEST_F(QueryDialogOnX, TheControlsQueryCommandAsksTheDialogAndQueriesWithItsKeys) {
    const auto ctrl = MakeController();
    CUIQueueGrid* grid = MakeGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(ShowList(grid, ctrl.get(), NTest::kStudyListUid, 2, [](IUIWLView* view) {
        // These fields become the editors of the dialog that QueryWorklist opens further down.
        view->SetQueryFields(Fields({{kName, L"Name"}, {kStudyDate, L"Date"}}));
    }));
    // A query from the query row is kept while the user keeps queries, and the dialog offers it.
    CQueryKeeper::Instance()->SetKeepQuery(true);
    NDcm::CSet typed;
    typed.InsertValue(NDcm::CTag(static_cast<unsigned int>(kName)), L"Roe");
    // Each query is waited for to its end: the controller takes one query at a time.
    int queries = ctrl->GetQueryNumber();
    // queries is held by reference and moved on when the condition is met, so the same lambda can
    // wait for the second query. If it starts at 3, it is false until a fourth query has begun and
    // ended, and then sets it to 4.
    const auto queried = [&] {
        // The number has to be compared as well, because a controller whose query has not begun
        // yet is idle too.
        if (ctrl->GetQueryNumber() <= queries || ctrl->IsWorking() || grid->GetTree()->IsProcessingCommand())
            return false;
        queries = ctrl->GetQueryNumber();
        return true;
    };
    grid->GetHeader()->GetShownHeader()->RunQuery(typed);
    ASSERT_TRUE(Pump(queried));
    EXPECT_EQ(CQueryKeeper::Instance()->GetQuery().GetString(NDcm::CTag(static_cast<unsigned int>(kName))).ToUtf8(), "Roe");

    CUIWLDlgQuery* shown = nullptr;
    // Starts with a value other than the expected one, so the check below shows that QueryWorklist
    // returned and set it.
    CUIQueueGrid::EQueryError result = CUIQueueGrid::queryNoList;
    // QueryWorklist makes the dialog itself, so the first step has to find it before the others
    // can use it. The pointer is good only while the dialog is up, and nothing touches it after
    // the click on OK.
    const bool done = DriveModal([&] { result = grid->QueryWorklist(); }, {},
                                 {[&] { return (shown = ShownQueryDialog()) != nullptr; },
                                  [&] { return (m_slots[0] = Control(*shown, kName, 1110)) != nullptr; },
                                  [&] { return NTest::WindowText(m_slots[0]) == "Roe"; },
                                  [&] { return ClickAt(m_slots[0], false); },
                                  [&] { return CWnd::GetFocus() == m_slots[0]; },
                                  Keys("key --delay 30 ctrl+a BackSpace"), Keys("type --delay 40 'Doe'"),
                                  [&] { return NTest::WindowText(m_slots[0]) == "Doe"; },
                                  [&] { return ClickAt(shown->GetDlgItem(IDOK), true); }});
    ASSERT_TRUE(done) << "the dialog was not confirmed";
    EXPECT_EQ(result, CUIQueueGrid::queryStarted);
    // queryStarted says only that the query is on its way, so its end is awaited before the issued
    // keys are read.
    ASSERT_TRUE(Pump(queried));
    const NDcm::CSet& issued = ctrl->GetQuery();
    EXPECT_EQ(issued.GetString(NDcm::CTag(static_cast<unsigned int>(kName))).ToUtf8(), "Doe");
    // Presence is checked apart from the value: the date was left empty in the dialog but must
    // still go out as an empty key, which asks for the attribute to be returned.
    EXPECT_EQ(issued.FindValue(NDcm::CTag(static_cast<unsigned int>(kStudyDate))) != nullptr, true)
        << "a return key of the view";
    EXPECT_EQ(issued.GetString(NDcm::CTag(static_cast<unsigned int>(kStudyDate))).ToUtf8(), "");
    // The dialog's Doe replaces the Roe that came from the query row, as both ways of asking feed
    // the same keeper.
    EXPECT_EQ(CQueryKeeper::Instance()->GetQuery().GetString(NDcm::CTag(static_cast<unsigned int>(kName))).ToUtf8(), "Doe");
}

} // namespace
