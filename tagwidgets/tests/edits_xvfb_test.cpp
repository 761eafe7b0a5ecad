// The person-name and tag edits and the user-name dialog on a real X
// display (Xvfb): typed by xdotool, the names written into a file by
// DCMTK's dcmodify and read back by dcmdump, the account's full name given
// by nss_wrapper, the stored answer read from the store with sqlite3.
#include "tagwidgets/editpname.h"
#include "tagwidgets/edittag.h"
#include "tagwidgets/translator.h"
#include "tagwidgets/username.h"

#include "basecraft/rg.h"
#include "platform/ui/commctrl.h"
#include "tagstream/validator.h"

#include "basecraft/winappbase.h"
#include "platform/module.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "registry_fixture.h"
#include "testsupport/uipump.h"
#include "langbundles.h"
#include "widgetry/resourcemanager.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string OutDir() {
    const char* out = std::getenv("LV_XVFB_OUT");
    return out ? out : ".";
}

void Xdotool(const std::string& args) {
    std::string output;
    ASSERT_EQ(NTest::Run("xdotool " + args + " 2>&1", &output), 0) << "xdotool " << args << ": " << output;
}

std::string Text(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.ToUtf8();
}

// The owner of the edits: a plain dialog that records the notifications of its children.
class COwner : public CDialog {
public:
    std::vector<std::pair<int, int>> notes;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam) notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
};

class EditsOnX : public NTest::CRegistryTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(NTest::Run("command -v xdotool xmodmap dcmodify dcmdump dump2dcm sqlite3 >/dev/null"), 0)
            << "xdotool, xmodmap, DCMTK and sqlite3 are needed: scripts/deps.sh installs them";
    }
    void SetUp() override {
        CRegistryTest::SetUp();
        ASSERT_TRUE(NUi::InstallQtBackend(&m_app));
        NTagWidgetsTest::AddEnUsBundles(m_bundles);
    }
    void TearDown() override {
        m_timer.stop();
        if (m_owner.m_hWnd) m_owner.DestroyWindow();
        Pump([] { return false; }, 0.1);
        for (auto& bundle : m_bundles) NUi::RemoveResourceBundle(bundle.get());
        NUi::RemoveQtBackend();
        CRegistryTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done, double seconds = 10) { return NTest::PumpUntil(m_app, done, seconds); }

    // The owner dialog, shown and holding the keyboard.
    void ShowOwner() {
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
        t.rect = CRect(0, 0, 320, 200);
        t.caption = L"Edits owner";
        ASSERT_TRUE(m_owner.CreateIndirect(t, nullptr));
        m_owner.MoveWindow(100, 100, 700, 450);
        m_owner.ShowWindow(SW_SHOW);
        std::string id;
        ASSERT_TRUE(Pump([&] {
            id.clear();
            return NTest::Run("xdotool search --onlyvisible --name '^Edits owner$' 2>/dev/null", &id) == 0 &&
                   !id.empty();
        })) << "the owner was never mapped";
        Xdotool("windowfocus --sync " + id.substr(0, id.find('\n')));
    }
    // A click into the field, then the keys; the toolkit gets a moment to read them.
    void Type(CWnd* field, const std::string& xdotoolArgs) {
        CRect r;
        field->GetWindowRect(&r);
        Xdotool("mousemove " + std::to_string(r.right - 4) + " " + std::to_string(r.CenterPoint().y) + " click 1");
        ASSERT_TRUE(Pump([&] { return CWnd::GetFocus() == field; })) << "the field never got the keyboard";
        Xdotool(xdotoolArgs);
        Pump([] { return false; }, 0.3);
    }
    // Puts the keysyms on keys that have none, and waits for the toolkit to take up the new keymap.
    void MapKeys(const std::vector<std::string>& keysyms) {
        std::string table;
        ASSERT_EQ(NTest::Run("xmodmap -pke", &table), 0) << "xmodmap is needed: scripts/deps.sh installs it";
        std::vector<std::string> free;
        std::istringstream in(table);
        for (std::string line; std::getline(in, line);)
            if (line.size() > 2 && line.substr(line.size() - 2) == " =")
                free.push_back(line.substr(8, line.find(' ', 8) - 8));
        ASSERT_GE(free.size(), keysyms.size());
        std::string args;
        for (std::size_t i = 0; i < keysyms.size(); ++i)
            args += " -e 'keycode " + free[free.size() - 1 - i] + " = " + keysyms[i] + "'";
        ASSERT_EQ(NTest::Run("xmodmap" + args), 0);
        Pump([] { return false; }, 0.5);
    }
    // The name written by dcmodify into a UTF-8 file, as dcmdump reads it back.
    static std::string ThroughDcmtk(const std::string& name, const std::string& tag) {
        const std::string dump = OutDir() + "/pn.dump", file = OutDir() + "/pn_" + tag + ".dcm";
        std::ofstream(dump) << "(0008,0005) CS [ISO_IR 192]\n(0008,0016) UI =SecondaryCaptureImageStorage\n"
                               "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.64.1]\n(0010,0010) PN [x]\n";
        std::string out;
        EXPECT_EQ(NTest::Run("dump2dcm '" + dump + "' '" + file + "' 2>&1", &out), 0) << out;
        EXPECT_EQ(NTest::Run("dcmodify -nb -i '(0010,0010)=" + name + "' '" + file + "' 2>&1", &out), 0) << out;
        EXPECT_EQ(NTest::Run("dcmdump +U8 -s +P 0010,0010 '" + file + "' 2>&1", &out), 0) << out;
        const auto open = out.find('['), close = out.rfind(']');
        if (out.find("(no value available)") != std::string::npos) return "";
        return open == std::string::npos || close == std::string::npos ? "?" + out
                                                                       : out.substr(open + 1, close - open - 1);
    }

    CGWinAppBase m_app{L"Lumivue"};
    std::vector<std::shared_ptr<const NUi::CResourceBundle>> m_bundles;
    COwner m_owner;
    QTimer m_timer;
};

TEST_F(EditsOnX, PersonNamesTypedIntoTheFieldsSurviveDcmtk) {
    ShowOwner();
    NVevavAzo::CUIEditPName edit;
    ASSERT_TRUE(edit.Create(CRect(10, 10, 600, 200), &m_owner));
    edit.SetDlgCtrlID(77);
    m_owner.notes.clear();
    // Surname and given name of two component groups, typed. The ideographs get keys of their own
    // first: a key xdotool maps only for the moment reaches the toolkit before its new keymap does.
    MapKeys({"U5C71", "U7530", "U592A", "U90CE"});
    Type(edit.GetDlgItem(1001), "type --delay 40 'Yamada=山田'");
    Type(edit.GetDlgItem(1003), "type --delay 40 'Tarou=太郎'");
    ASSERT_TRUE(Pump([&] { return Text(edit.GetDlgItem(1003)) == "Tarou=太郎"; }, 5))
        << Text(edit.GetDlgItem(1001)) << " / " << Text(edit.GetDlgItem(1003));
    const std::string typed = edit.GetName().ToUtf8();
    EXPECT_EQ(typed, "Yamada^Tarou=山田^太郎");
    EXPECT_FALSE(m_owner.notes.empty());
    for (const auto& [id, code] : m_owner.notes) {
        EXPECT_EQ(id, 77);
        EXPECT_EQ(code, EN_CHANGE);
    }
    EXPECT_EQ(ThroughDcmtk(typed, "typed"), typed);

    struct Case {
        const char* set;
        const char* got;
    };
    const Case cases[] = {{"A^B^C^D^E^F", "A^B^C^D^E"}, {"", ""}, {"Smith^John", "Smith^John"}};
    for (const Case& c : cases) {
        edit.SetName(CString::FromUtf8(c.set));
        const std::string got = edit.GetName().ToUtf8();
        EXPECT_EQ(got, c.got) << c.set;
        EXPECT_EQ(ThroughDcmtk(got, std::to_string(&c - cases)), c.got) << c.set;
    }
    edit.SetName(L"Smith^John");
    EXPECT_EQ(Text(edit.GetDlgItem(1001)), "Smith");
    EXPECT_EQ(Text(edit.GetDlgItem(1003)), "John");
    EXPECT_EQ(Text(edit.GetDlgItem(1005)), "");
}

TEST_F(EditsOnX, TagFieldsAreParsedAtOnce) {
    ShowOwner();
    NVevavAzo::CUIEditTag edit;
    ASSERT_TRUE(edit.Create(CRect(10, 10, 600, 40), NDcm::CTag(), CBitMaskT<unsigned long>::FromBits(15), &m_owner));
    edit.SetDlgCtrlID(78);
    CWnd* group = edit.GetDlgItem(1234);
    CWnd* element = edit.GetDlgItem(1235);
    EXPECT_EQ(Text(group), "");
    EXPECT_EQ(Text(element), "");
    Type(group, "type --delay 40 8");
    Type(element, "type --delay 40 10");
    ASSERT_TRUE(Pump([&] { return edit.m_tag == NDcm::CTag(0x00080010); }, 5)) << std::hex << edit.m_tag.GetValue();
    EXPECT_EQ(Text(group), "8"); // as typed until the next load
    EXPECT_EQ(Text(edit.GetDlgItem(1237)), NVevavAzo::GetTagDescription(0x00080010).ToUtf8());
    // Lower case becomes upper case, other letters are refused, the limit is four.
    Type(element, "key --delay 40 BackSpace BackSpace a g b 1 2 3");
    ASSERT_TRUE(Pump([&] { return Text(element) == "AB12"; }, 5)) << Text(element);
    EXPECT_EQ(edit.m_tag, NDcm::CTag(0x0008AB12));
    m_owner.notes.clear();
    Type(group, "key BackSpace");
    ASSERT_TRUE(Pump([&] { return edit.m_tag.IsUndefined(); }, 5));
    ASSERT_FALSE(m_owner.notes.empty());
    EXPECT_EQ(m_owner.notes.back(), std::make_pair(78, EN_CHANGE));
}

// The tag picker dropped down by the tag edit's button, driven while it runs
// modal: each step waits for its condition, then acts (a click, a key, a
// look at the list). A picker that stalls is cancelled, so that the test ends.
class TagPickerOnX : public EditsOnX {
protected:
    struct CStep {
        std::function<bool(CListCtrl&)> ready;
        std::function<void(CWnd&, CListCtrl&)> act;
    };
    static CWnd* FindPicker() {
        for (CWnd* w : NUi::GetTopLevelWindows())
            if (w->IsWindowVisible() && w->GetDlgItem(1233) && w->GetDlgItem(101)) return w;
        return nullptr;
    }
    static void Click(const CPoint& at, int count = 1) {
        NTest::Run("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click --repeat " +
                   std::to_string(count) + " --delay 80 1");
    }
    // Opens the picker by the edit's button and runs the steps while it is modal.
    void RunPicker(NVevavAzo::CUIEditTag& edit, std::vector<CStep> steps) {
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        auto pending = std::make_shared<std::vector<CStep>>(std::move(steps));
        auto next = std::make_shared<std::size_t>(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QObject::connect(&m_timer, &QTimer::timeout, [=, this] {
            CWnd* picker = FindPicker();
            if (!picker) return;
            if (std::chrono::steady_clock::now() > deadline) {
                m_timer.stop();
                ADD_FAILURE() << "the picker stalled at step " << *next;
                picker->PostMessage(WM_COMMAND, IDCANCEL);
                return;
            }
            auto* list = dynamic_cast<CListCtrl*>(picker->GetDlgItem(1233));
            if (!list || *next >= pending->size()) return;
            CStep& step = (*pending)[*next];
            if (step.ready && !step.ready(*list)) return;
            ++*next;
            if (step.act) step.act(*picker, *list);
        });
        m_timer.start(50);
        CRect button;
        edit.GetDlgItem(1238)->GetWindowRect(&button);
        Click(button.CenterPoint());
        ASSERT_TRUE(Pump([&] { return *next >= pending->size() && !FindPicker(); }, 90))
            << "steps done: " << *next << " of " << pending->size();
        m_timer.stop();
    }
    static std::vector<unsigned> Tags(CListCtrl& list) {
        std::vector<unsigned> tags;
        for (int i = 0; i < list.GetItemCount(); ++i) tags.push_back(static_cast<unsigned>(list.GetItemData(i)));
        return tags;
    }
    // The header of the tag column, shown on the left.
    static CPoint TagHeader(CListCtrl& list) {
        CRect r;
        list.GetWindowRect(&r);
        return CPoint(r.left + std::min(40, list.GetColumnWidth(1) / 2), r.top + 10);
    }
};

// All levels: the list holds exactly the composite tags, each named as
// pydicom names it; the tag header sorts numerically, a second click the
// other way; a click outside cancels and leaves the edit's tag alone.
TEST_F(TagPickerOnX, ListsTheCompositeTagsSortsByNumberAndCancelsOutside) {
    ShowOwner();
    NVevavAzo::CUIEditTag edit;
    ASSERT_TRUE(edit.Create(CRect(10, 10, 600, 40), NDcm::CTag(0x00080020), CBitMaskT<unsigned long>::FromBits(15),
                            &m_owner));
    m_owner.notes.clear();
    std::vector<unsigned> listed, first, second;
    std::vector<std::string> names;
    CRect picked, owner;
    auto sorted = [](const std::vector<unsigned>& tags) {
        return std::is_sorted(tags.begin(), tags.end()) || std::is_sorted(tags.rbegin(), tags.rend());
    };
    RunPicker(edit, {
        {[](CListCtrl& list) { return list.GetItemCount() > 0; },
         [&](CWnd& picker, CListCtrl& list) {
             listed = Tags(list);
             for (int i = 0; i < list.GetItemCount(); ++i) {
                 names.push_back(list.GetItemText(i, 0).ToUtf8());
                 EXPECT_EQ(list.GetItemText(i, 1), NDcm::CTag(listed[static_cast<std::size_t>(i)]).ToString());
             }
             const int row = list.GetNextItem(-1, LVNI_SELECTED);
             EXPECT_TRUE(row >= 0 && listed[static_cast<std::size_t>(row)] == 0x00080020u) << "the edit's tag is chosen";
             picker.GetWindowRect(&picked);
             edit.GetWindowRect(&owner);
             Click(TagHeader(list));
         }},
        {[&](CListCtrl& list) { return sorted(Tags(list)); },
         [&](CWnd&, CListCtrl& list) {
             first = Tags(list);
             // Apart by more than a double click's time, so that the toolkit sees a second click.
             std::this_thread::sleep_for(std::chrono::milliseconds(900));
             Click(TagHeader(list));
         }},
        {[&](CListCtrl& list) { return Tags(list) != first && sorted(Tags(list)); },
         [&](CWnd&, CListCtrl& list) {
             second = Tags(list);
             CRect away;
             m_owner.GetWindowRect(&away);
             Click(CPoint(away.right - 20, away.bottom - 20));
         }},
    });
    EXPECT_EQ(picked.TopLeft(), CPoint(owner.left, owner.bottom)) << "dropped down under the edit";
    EXPECT_EQ(picked.Width(), owner.Width());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::vector<unsigned>(first.rbegin(), first.rend()), second) << "the second click reverses";

    RG<NDcm::CTag> composite;
    NDcmValidator::GetCompositeTagList(&composite, CBitMaskT<NDcmValidator::ELevel>::FromBits(15));
    std::vector<unsigned> expected;
    for (int i = 0; i < composite.GetSize(); ++i) expected.push_back(composite[i].GetValue());
    std::sort(expected.begin(), expected.end());
    std::vector<unsigned> shown = listed;
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected);

    // pydicom's names of the listed tags, one a line in the list's order; private tags it does not know.
    // The toolkit's dictionary names every group length alike and gives retired tags without a name
    // "Retired" (its descriptions are never empty).
    const std::string tags = OutDir() + "/picker_tags.txt";
    {
        std::ofstream out(tags);
        for (unsigned t : listed) out << t << "\n";
    }
    std::string out;
    ASSERT_EQ(NTest::Run(std::string(LV_PYDICOM_PYTHON) +
                             " -c \"import sys\nfrom pydicom.datadict import dictionary_description as d\n"
                             "for t in open(sys.argv[1]):\n  t = int(t)\n"
                             "  try: print('Group Length' if t & 0xFFFF == 0 else d(t) or 'Retired')\n"
                             "  except KeyError: print('-' if t >> 16 & 1 else '?')\" '" + tags + "' 2>&1",
                         &out),
              0)
        << "pydicom is needed (scripts/deps.sh installs it): " << out;
    std::istringstream pydicom(out);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string name;
        std::getline(pydicom, name);
        if (name == "-" || listed[i] == 0xFFFEFFFFu) continue; // private; the toolkit's "no tag"
        if (name != names[i] && ++differ <= 5) ADD_FAILURE() << NDcm::CTag(listed[i]).ToString().ToUtf8() << ": "
                                                             << names[i] << " where pydicom says " << name;
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(edit.m_tag, NDcm::CTag(0x00080020)) << "cancelled";
    EXPECT_TRUE(m_owner.notes.empty());
}

// Return with no row selected keeps the picker open; with (0010,0010)
// selected it gives that tag to the fields and tells the owner.
TEST_F(TagPickerOnX, PickingSetsTheFieldsAndOkNeedsARow) {
    ShowOwner();
    NVevavAzo::CUIEditTag edit;
    ASSERT_TRUE(edit.Create(CRect(10, 10, 600, 40), NDcm::CTag(), CBitMaskT<unsigned long>::FromBits(1), &m_owner));
    edit.SetDlgCtrlID(79);
    m_owner.notes.clear();
    bool stayed = false;
    RunPicker(edit, {
        {[](CListCtrl& list) { return list.GetItemCount() > 0 && CWnd::GetFocus() == &list; },
         [](CWnd&, CListCtrl& list) {
             EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1) << "no tag, no row chosen";
             // Xvfb has no window manager to give the picker the keyboard: a click on a row does, and
             // the selection it makes is cleared again, as a user may do with Ctrl and a click.
             CRect r;
             list.GetWindowRect(&r);
             Click(CPoint(r.left + 30, r.top + 40));
         }},
        {[](CListCtrl& list) { return list.GetNextItem(-1, LVNI_SELECTED) >= 0; },
         [](CWnd&, CListCtrl& list) {
             list.SetItemState(-1, 0, LVIS_SELECTED);
             NTest::Run("xdotool key Return");
         }},
        {[](CListCtrl&) {
             static auto since = std::chrono::steady_clock::now();
             return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(700);
         },
         [&](CWnd&, CListCtrl& list) {
             stayed = FindPicker() != nullptr;
             int row = 0;
             while (row < list.GetItemCount() && list.GetItemData(row) != 0x00100010u) ++row;
             ASSERT_LT(row, list.GetItemCount()) << "the patient level lists the patient's name";
             list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
             NTest::Run("xdotool key Return");
         }},
    });
    EXPECT_TRUE(stayed) << "Return without a row closed the picker";
    EXPECT_EQ(edit.m_tag, NDcm::CTag(0x00100010));
    EXPECT_EQ(Text(edit.GetDlgItem(1234)), "0010");
    EXPECT_EQ(Text(edit.GetDlgItem(1235)), "0010");
    ASSERT_FALSE(m_owner.notes.empty());
    EXPECT_EQ(m_owner.notes.back(), std::make_pair(79, EN_CHANGE));
}

// The account's full name comes from nss_wrapper's passwd file (the test's environment sets it).
class UserNameOnX : public EditsOnX {
protected:
    void SetUp() override {
        EditsOnX::SetUp();
        ASSERT_NE(std::getenv("NSS_WRAPPER_PASSWD"), nullptr) << "run through ctest: nss_wrapper gives the account";
    }
    // Answers the dialog once it shows: its two fields, then OK or Cancel. A dialog that never gets
    // its fields is cancelled after a generous deadline, so that the test ends.
    void Answer(bool ok, std::string* name, std::string* organisation) {
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        QObject::connect(&m_timer, &QTimer::timeout, [=, this] {
            for (CWnd* w : NUi::GetTopLevelWindows()) {
                if (!w->IsWindowVisible() || !w->GetDlgItem(1011)) continue;
                if (std::chrono::steady_clock::now() > deadline) {
                    m_timer.stop();
                    ADD_FAILURE() << "the dialog never showed the name";
                    w->PostMessage(WM_COMMAND, IDCANCEL);
                    return;
                }
                CWnd* pname = nullptr;
                for (CWnd* c = w->GetWindow(GW_CHILD); c && !pname; c = c->GetWindow(GW_HWNDNEXT))
                    if (c->GetDlgItem(1001)) pname = c;
                if (!pname) continue;
                m_timer.stop();
                *name = Text(pname->GetDlgItem(1001)) + "^" + Text(pname->GetDlgItem(1003));
                *organisation = Text(w->GetDlgItem(1011));
                CRect r;
                w->GetDlgItem(ok ? IDOK : IDCANCEL)->GetWindowRect(&r);
                const CPoint c = r.CenterPoint();
                NTest::Run("xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
                return;
            }
        });
        m_timer.start(50);
    }
    // The names of the user's values in the store; nothing when the store was never written.
    std::string Stored() {
        if (!fs::exists(UserFile())) return "";
        std::string out;
        EXPECT_EQ(NTest::Run("sqlite3 '" + UserFile() +
                                 "' \"SELECT name FROM vals WHERE name LIKE 'User%' ORDER BY name\" 2>&1",
                             &out),
                  0)
            << out;
        return out;
    }
};

TEST_F(UserNameOnX, TheConfirmedProposalIsStoredAndNotAskedAgain) {
    std::string name, organisation;
    Answer(true, &name, &organisation);
    EXPECT_EQ(NVevavAzo::GetUserNameW().ToUtf8(), "Smith^John");
    EXPECT_EQ(name, "Smith^John");
    EXPECT_EQ(organisation, "Smith^John");
    EXPECT_EQ(Stored(), "UserName\nUserOrganization\n");
    name.clear();
    Answer(true, &name, &organisation);
    EXPECT_EQ(NVevavAzo::GetUserOrganization().ToUtf8(), "Smith^John");
    Pump([] { return false; }, 0.3);
    EXPECT_EQ(name, "") << "the dialog opened again";
}

TEST_F(UserNameOnX, CancelGivesTheProposalAndStoresNothing) {
    std::string name, organisation;
    Answer(false, &name, &organisation);
    EXPECT_EQ(NVevavAzo::GetUserNameW().ToUtf8(), "Smith^John");
    EXPECT_EQ(name, "Smith^John");
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(NVevavAzo::ConvertToDicomPN(L"Anna Maria Weber"), CString(L"Maria Weber^Anna"));
    EXPECT_EQ(NVevavAzo::ConvertToDicomPN(L"root"), CString(L"root"));
}

} // namespace
