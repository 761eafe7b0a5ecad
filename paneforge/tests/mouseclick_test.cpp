// The mouse-click table of a desktop ("MouseClicks" written with sqlite3)
// and the selection a click makes over six viewports.
#include "paneforge/viewing/mouseclickmgr.h"
#include "platform/ui/input.h"
#include "registry_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

// Declared ahead because each viewport points back to its desk, while the desk holds its viewports
// by value and so needs their full type first.
class CFakeDesk;

// A viewport as the selection sees it.
class CFakeViewport {
public:
    CFakeDesk* desk = nullptr;
    bool selected = false;
    bool anchor = false;
    bool IsSelected() const { return selected; }
    void Select(bool on) { selected = on; }
    bool IsAnchor() const { return anchor; }
    void SetAnchor(bool on) { anchor = on; }
    // Defined below CFakeDesk, whose members it writes. It moves the active pointer and leaves the
    // selected and anchor flags as they are.
    void ActivateNoSelect();
};

// A window that takes the commands of a set.
class CFakeWnd : public CWnd {
public:
    std::set<UINT> accepts;
    // Borrowed from the desk, which sets it in its constructor. Window and desktop write to one
    // list, so the order between them can be checked too.
    std::vector<std::string>* trail = nullptr;
    BOOL OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO*) override {
        // A refusal returns FALSE and records nothing, which leaves the command for another taker.
        if (nCode != 0 || !accepts.count(nID)) return FALSE;
        trail->push_back("viewport " + std::to_string(nID));
        return TRUE;
    }
};

// Six viewports in tree order, the active one, and the desktop's commands.
class CFakeDesk {
public:
    CGKey key;
    // The index is the tree order: ranges run along it, and State() gets an index back by
    // subtracting the start of this array.
    CFakeViewport viewports[6];
    CFakeViewport* active = nullptr;
    std::set<UINT> accepts;
    std::vector<std::string> trail;
    // Empty until the first click. Process receives the pointer itself and fills it, so a desk
    // keeps the table it first read.
    std::unique_ptr<CMouseClickMgr> mgr;
    CFakeWnd wnd;

    CFakeDesk() {
        // The viewports and the window store addresses inside this desk, so it must stay where it
        // was built.
        for (CFakeViewport& vp : viewports) vp.desk = this;
        wnd.trail = &trail;
    }
    CGKey& GetKeyUser() { return key; }
    CFakeViewport* GetActiveViewport() const { return active; }
    // Appends in tree order and does not clear what the list already holds.
    void GetViewports(RG<CFakeViewport*>* out, bool selectedOnly) {
        for (CFakeViewport& vp : viewports)
            if (!selectedOnly || vp.selected) out->Add(&vp);
    }
    // As the desktop does: only the active viewport stays selected, and is the anchor.
    void DeselectAllViewports() {
        // The anchor flag is cleared along with the selected one, so a viewport that is not
        // selected is passed over.
        for (CFakeViewport& vp : viewports)
            if (vp.selected && &vp != active) vp.anchor = false, vp.selected = false;
        // The active viewport ends up selected even if it was not before. With no active one,
        // nothing remains selected.
        if (active) active->anchor = true, active->selected = true;
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO*) {
        if (nCode != 0 || !accepts.count(nID)) return FALSE;
        trail.push_back("desktop " + std::to_string(nID));
        return TRUE;
    }
    // A press in a viewport: it becomes active without changing the selection, then the click is applied.
    EMouseAction Click(int index, UINT flags, bool dblClick = false) {
        // Must be read before the activation overwrites it. Toggling a viewport off hands the
        // activity back: with 4 active, a click on the selected 2 ends with 4 active again.
        CFakeViewport* previous = active;
        viewports[index].ActivateNoSelect();
        return NUIMouseClick::Process(mgr, *this, &wnd, flags, dblClick, previous);
    }
    // "S" selected, "." not; then the anchors' and the active viewport's indices.
    std::string State() const {
        std::string text;
        for (const CFakeViewport& vp : viewports) text += vp.selected ? 'S' : '.';
        text += " anchor";
        // Lists each anchor found, so a second one left behind would show up as "anchor 0 2" and
        // fail the comparison.
        for (int i = 0; i < 6; ++i)
            if (viewports[i].anchor) text += " " + std::to_string(i);
        // The pointer difference is the index; -1 stands for no active viewport.
        text += " active " + std::to_string(active ? active - viewports : -1);
        return text;
    }
};

void CFakeViewport::ActivateNoSelect() { desk->active = this; }

class MouseClicks : public NTest::CRegistryTest {
protected:
    void SetUp() override {
        NTest::CRegistryTest::SetUp();
        // Taken after the base fixture's set-up. SetClicks later looks for this key's row by its
        // folded name "desk".
        m_desk.key = MachineKey(L"Desk");
    }
    void Sql(const std::string& statements) {
        std::string out;
        // The statements stand in double quotes on a shell command line, so the SQL may use single
        // quotes only. Error output is merged into the text that a failed assertion prints.
        ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' \"" + statements + "\" 2>&1", &out), 0) << out;
    }
    // The "MouseClicks" key below the desktop's, with DWORD values.
    void SetClicks(const std::vector<std::pair<std::string, unsigned>>& values) {
        // The row ids are not known here, so SELECT fetches the parent's id. Without a "desk" row
        // the statement would insert nothing and report no error.
        std::string sql = "INSERT INTO keys(parent, name, folded) SELECT id, 'MouseClicks', 'mouseclicks' FROM keys "
                          "WHERE folded = 'desk';";
        for (const auto& [name, id] : values) {
            std::string folded = name;
            // The cast to unsigned char keeps tolower within its defined range for characters
            // above 127.
            for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Type 4 is a DWORD, with the number written in decimal: LEFT with 10580 becomes
            // ('LEFT', 'left', 4, 10580).
            sql += "INSERT INTO vals(key, name, folded, type, data) SELECT id, '" + name + "', '" + folded +
                   "', 4, " + std::to_string(id) + " FROM keys WHERE folded = 'mouseclicks';";
        }
        Sql(sql);
    }

    CFakeDesk m_desk;
};

TEST_F(MouseClicks, ValueNamesJoinTheBitsInTheirOrder) {
    // The index adds left 1, right 2, shift 4, control 8, middle 16 and double click 32. So 13 = 8
    // + 4 + 1 is CTRL_SHIFT_LEFT and 18 = 16 + 2 is MIDDLE_RIGHT: the name's order is fixed and is
    // not that of the bit values.
    const std::pair<UINT, const wchar_t*> names[] = {
        {1, L"LEFT"},        {13, L"CTRL_SHIFT_LEFT"},       {33, L"LEFT_DBLCLICK"},
        {18, L"MIDDLE_RIGHT"}, {63, L"CTRL_SHIFT_LEFT_MIDDLE_RIGHT_DBLCLICK"}};
    for (const auto& [index, name] : names) EXPECT_EQ(CMouseClickMgr::GetValueName(index), CString(name)) << index;
}

TEST_F(MouseClicks, ClicksOverSixViewportsSelectAsTheTableSays) {
    // Has to come before the first click, which reads the table. The steps below show 10580
    // toggling, 10581 selecting a range and 10582 adding one; the other ids go out as commands.
    SetClicks({{"LEFT", 10580}, {"CTRL_LEFT", 10581}, {"SHIFT_LEFT", 10582}, {"LEFT_DBLCLICK", 4242},
               {"RIGHT", 777}, {"MIDDLE", 5151}, {"CTRL_SHIFT_LEFT_MIDDLE_RIGHT_DBLCLICK", 6363}});
    // The window takes 4242 and the desktop 5151. Nobody takes 777 or 6363, which gives the steps
    // that end in MOUSE_ACTION_NONE.
    m_desk.wnd.accepts = {4242};
    m_desk.accepts = {5151};
    // Viewport 0 is active, selected and the anchor, as after the desktop's deselection.
    m_desk.active = &m_desk.viewports[0];
    m_desk.DeselectAllViewports();
    constexpr UINT left = MK_LBUTTON, ctrl = MK_CONTROL | MK_LBUTTON, shift = MK_SHIFT | MK_LBUTTON;
    struct Step {
        int viewport;
        UINT flags;
        bool dblClick;
        EMouseAction result;
        const char* state;
        const char* why;
    };
    // Each step starts from the state the one before it left, so the rows cannot be reordered or
    // removed singly. After the fifth row the anchor is 0, hence a control click on 3 selects 0 to
    // 3 and makes 3 active while the anchor stays.
    const Step steps[] = {
        {2, left, false, MOUSE_ACTION_SELECTION, "S.S... anchor 2 active 2", "toggle adds the clicked one"},
        {4, left, false, MOUSE_ACTION_SELECTION, "S.S.S. anchor 4 active 4", "toggle adds another"},
        {2, left, false, MOUSE_ACTION_SELECTION, "S...S. anchor 4 active 4", "toggle off: the previous stays active"},
        {4, left, false, MOUSE_ACTION_SELECTION, "S..... anchor 0 active 0", "toggle off the previous: the one before"},
        {0, left, false, MOUSE_ACTION_SELECTION, "S..... anchor 0 active 0", "the only selected one stays"},
        {3, ctrl, false, MOUSE_ACTION_SELECTION, "SSSS.. anchor 0 active 3", "range from the anchor"},
        {1, ctrl, false, MOUSE_ACTION_SELECTION, "SS.... anchor 0 active 1", "a shorter range deselects"},
        {5, left, false, MOUSE_ACTION_SELECTION, "SS...S anchor 5 active 5", "toggle moves the anchor"},
        {3, shift, false, MOUSE_ACTION_SELECTION, "SS.SSS anchor 3 active 3", "added range keeps the others"},
        {3, ctrl, false, MOUSE_ACTION_SELECTION, "...S.. anchor 3 active 3", "range from the anchor to itself"},
        {3, left, true, MOUSE_ACTION_COMMAND, "...S.. anchor 3 active 3", "a command the viewport takes"},
        {1, MK_RBUTTON, false, MOUSE_ACTION_NONE, ".S.... anchor 1 active 1", "nobody takes it; only it selected"},
        {1, MK_MBUTTON, false, MOUSE_ACTION_COMMAND, ".S.... anchor 1 active 1", "the desktop takes it"},
        {1, 0x40 | MK_LBUTTON, false, MOUSE_ACTION_NONE, ".S.... anchor 1 active 1", "index 65: nothing"},
        {1, 0x1F, true, MOUSE_ACTION_NONE, ".S.... anchor 1 active 1", "index 63: nobody takes 6363"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(m_desk.Click(step.viewport, step.flags, step.dblClick), step.result) << step.why;
        EXPECT_EQ(m_desk.State(), step.state) << step.why;
    }
    // Refused commands leave no entry, so the right click and the last step do not appear.
    EXPECT_EQ(m_desk.trail, (std::vector<std::string>{"viewport 4242", "desktop 5151"}));
    EXPECT_EQ(m_desk.mgr->GetAction(0x40, false), 0u);
    // The flags 0x1F are 31 and the double click adds 32, giving index 63. The entry was there, so
    // the last step ended in NONE because nobody took the command.
    EXPECT_EQ(m_desk.mgr->GetAction(0x1F, true), 6363u);
}

TEST_F(MouseClicks, WithoutTheKeyClicksOnlyActivateAndTheTableIsReadOnce) {
    m_desk.active = &m_desk.viewports[0];
    m_desk.DeselectAllViewports();
    // Selected by hand next to the active viewport, so that the click on 2 has two others to
    // deselect.
    m_desk.viewports[4].selected = true;
    EXPECT_EQ(m_desk.Click(2, MK_LBUTTON), MOUSE_ACTION_NONE);
    EXPECT_EQ(m_desk.State(), "..S... anchor 2 active 2") << "the first click deselects the others";
    // Set up later, the table counts from the next desktop on.
    SetClicks({{"LEFT", 10580}});
    // This desk has read its table already and found no key, so the new LEFT value changes nothing
    // for it.
    EXPECT_EQ(m_desk.Click(3, MK_LBUTTON), MOUSE_ACTION_NONE);
    EXPECT_EQ(m_desk.State(), "...S.. anchor 3 active 3");
    // A second desk on the same key starts without a manager and reads the table at its own first
    // click, where LEFT now toggles: 0 stays selected and 3 joins it.
    CFakeDesk next;
    next.key = m_desk.key;
    next.active = &next.viewports[0];
    next.DeselectAllViewports();
    EXPECT_EQ(next.Click(3, MK_LBUTTON), MOUSE_ACTION_SELECTION);
    EXPECT_EQ(next.State(), "S..S.. anchor 3 active 3");
}

} // namespace
