// Dynamic commands: ids from 9000 with freed ids reused, help ids, and the
// routing of a frame's menu update and command to the command object.
#include "common/services/dyncommands.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A command that records what reaches it; equal to another of the same key when the key is set.
class CProbeDynCommand : public CLVDynCommand {
public:
    // A key of 0 means no key. The log pointer is only borrowed and may be null, in which case
    // calls leave no trace.
    explicit CProbeDynCommand(const wchar_t* name, int key = 0, std::vector<std::string>* log = nullptr)
        : CLVDynCommand(name), m_key(key), m_log(log) {}
    void Execute() override { Log("Execute"); }
    // The call is logged before ui is looked at, so a null ui still counts as a call.
    void UpdateUI(CCmdUI* ui) override {
        Log("UpdateUI");
        if (ui) {
            ui->Enable(m_enable);
            ui->SetCheck(m_check);
        }
    }
    // Two probes with the same nonzero key are equal whatever their names. A key of 0, a different
    // key or another command type (the cast gives null) leaves the answer to the base class.
    bool IsEqual(const CLVDynCommand& other) const override {
        const auto* probe = dynamic_cast<const CProbeDynCommand*>(&other);
        if (m_key && probe && probe->m_key == m_key) return true;
        return CLVDynCommand::IsEqual(other);
    }
    // Public so that a test can change the state after the manager has taken the command; the next
    // UpdateUI passes it on.
    BOOL m_enable = TRUE;
    int m_check = 0;

private:
    // The id is read at the time of the call, so an entry such as "Execute 9000" also shows which
    // id the manager gave the command.
    void Log(const char* what) {
        if (m_log) m_log->push_back(std::string(what) + " " + std::to_string(GetId()));
    }
    int m_key;
    // Not owned: the vector must outlive every call made to the command.
    std::vector<std::string>* m_log;
};

// Ids come in list order, so comparing the result checks the order of the commands as well as
// their ids.
std::vector<unsigned int> DynIds(const CLVDynCommandMgr& mgr) {
    std::vector<unsigned int> ids;
    for (const auto& command : mgr.GetCommands().Items()) ids.push_back(command->GetId());
    return ids;
}

// Only for commands that equal none already listed: an equal one stays with the caller and would
// fail the check for null below.
unsigned int AddProbe(CLVDynCommandMgr& mgr, const wchar_t* name, int key = 0,
                      std::vector<std::string>* log = nullptr) {
    std::unique_ptr<CLVDynCommand> command = std::make_unique<CProbeDynCommand>(name, key, log);
    const unsigned int id = mgr.AddCommand(&command);
    EXPECT_EQ(command, nullptr) << "the manager keeps a command it lists";
    return id;
}

TEST(DynCommands, IdsFromNineThousandAndAFreedIdIsReusedInOrder) {
    CLVDynCommandMgr mgr;
    EXPECT_EQ(AddProbe(mgr, L"a"), 9000u);
    EXPECT_EQ(AddProbe(mgr, L"b"), 9001u);
    EXPECT_EQ(AddProbe(mgr, L"c"), 9002u);
    // Removal hands ownership back, which keeps the object alive for the checks on its id and
    // name.
    std::unique_ptr<CLVDynCommand> removed = mgr.RemoveCommand(9001);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->GetId(), 9001u) << "a removed command keeps its id";
    EXPECT_EQ(removed->GetName(), CString(L"b"));
    EXPECT_EQ(mgr.RemoveCommand(9001), nullptr);
    EXPECT_EQ(mgr.RemoveCommand(8999), nullptr);
    EXPECT_EQ(DynIds(mgr), (std::vector<unsigned int>{9000, 9002}));
    // The gap at 9001 is filled before 9003 is given out, and the new command takes the list place
    // that goes with its id.
    EXPECT_EQ(AddProbe(mgr, L"d"), 9001u);
    EXPECT_EQ(DynIds(mgr), (std::vector<unsigned int>{9000, 9001, 9002}));
    EXPECT_EQ(mgr.GetCommands().GetAt(1)->GetName(), CString(L"d"));
    EXPECT_EQ(AddProbe(mgr, L"e"), 9003u);
    // Freeing the first id puts the next command first.
    mgr.RemoveCommand(9000);
    EXPECT_EQ(AddProbe(mgr, L"f"), 9000u);
    EXPECT_EQ(mgr.GetCommands().GetAt(0)->GetName(), CString(L"f"));
}

TEST(DynCommands, AnEqualCommandGetsTheListedIdAndStaysWithTheCaller) {
    CLVDynCommandMgr mgr;
    AddProbe(mgr, L"bar 1 on monitor 0", 1);
    AddProbe(mgr, L"bar 2 on monitor 0", 2);
    // The name differs from the listed one, so the match can come only from key 2.
    std::unique_ptr<CLVDynCommand> again = std::make_unique<CProbeDynCommand>(L"bar 2 again", 2);
    const CLVDynCommand* object = again.get();
    EXPECT_EQ(mgr.AddCommand(&again), 9001u);
    EXPECT_EQ(again.get(), object);
    EXPECT_EQ(again->GetId(), 0u) << "the caller's command gets no id";
    EXPECT_EQ(DynIds(mgr), (std::vector<unsigned int>{9000, 9001}));
    EXPECT_EQ(mgr.GetCommands().GetAt(1)->GetName(), CString(L"bar 2 on monitor 0"));
    // An empty owner and a null pointer both give 0, which is no command's id, and the list stays
    // at two.
    std::unique_ptr<CLVDynCommand> none;
    EXPECT_EQ(mgr.AddCommand(&none), 0u);
    EXPECT_EQ(mgr.AddCommand(nullptr), 0u);
    EXPECT_EQ(mgr.GetCommands().GetSize(), 2);
}

TEST(DynCommands, HelpIdsOfUnknownPlainAndOwnHelp) {
    CLVDynCommandMgr mgr;
    AddProbe(mgr, L"plain");
    std::unique_ptr<CLVDynCommand> helped = std::make_unique<CProbeDynCommand>(L"helped");
    helped->SetIdHelp(5);
    ASSERT_EQ(mgr.AddCommand(&helped), 9001u);
    const struct {
        unsigned int id, help;
    } cases[] = {{8000, 0}, {9002, 0}, {9000, 57671}, {9001, 65541}};
    for (const auto& c : cases) EXPECT_EQ(mgr.GetIdHelp(c.id), c.help) << c.id;
}

TEST(DynCommands, RoutesOnlyListedIdsAndNeverAnswersAHandlerQuestion) {
    // Declared before the manager and so destroyed after it, because the listed commands point to
    // this log.
    std::vector<std::string> log;
    CLVDynCommandMgr mgr;
    AddProbe(mgr, L"a", 0, &log);
    AddProbe(mgr, L"b", 0, &log);
    mgr.RemoveCommand(9001);
    CCmdUI ui;
    AFX_CMDHANDLERINFO info;
    const struct {
        UINT id;
        int code;
        AFX_CMDHANDLERINFO* info;
        BOOL handled;
        const char* call;
    } cases[] = {
        {9000, CN_UPDATE_COMMAND_UI, nullptr, TRUE, "UpdateUI 9000"},
        {9000, CN_COMMAND, nullptr, TRUE, "Execute 9000"},
        {9000, CN_COMMAND, &info, FALSE, nullptr},
        {9000, CN_UPDATE_COMMAND_UI, &info, FALSE, nullptr},
        {9000, 1, nullptr, TRUE, nullptr}, // another notification: taken without a call
        {9001, CN_UPDATE_COMMAND_UI, nullptr, FALSE, nullptr}, // removed
        {8999, CN_UPDATE_COMMAND_UI, nullptr, FALSE, nullptr},
        {100, CN_COMMAND, nullptr, FALSE, nullptr},
    };
    // The log is cleared for each row, so a row without an expected call proves that no command
    // was reached.
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(mgr.OnCmdMsg(c.id, c.code, &ui, c.info), c.handled) << c.id << " " << c.code;
        EXPECT_EQ(log, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.id << " " << c.code;
    }
    EXPECT_EQ(info.pTarget, nullptr);
}

// A frame that routes its commands through its dynamic commands first, as a desktop window does.
class CDynProbeFrame : public CFrameWnd {
public:
    CLVDynCommandMgr dyn;
    // A TRUE from the dynamic commands ends the routing. Ids they do not list, and questions about
    // a handler, go on to the frame's own routing.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (dyn.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

TEST(DynCommands, AMenuItemTakesItsStateInTheIdlePassAndChoosingItExecutes) {
    std::vector<std::string> log;
    auto* frame = new CDynProbeFrame;
    ASSERT_TRUE(frame->Create(nullptr, L"Dynamic", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
    CProbeDynCommand* second = nullptr;
    for (const wchar_t* name : {L"bar A", L"bar B"}) {
        auto command = std::make_unique<CProbeDynCommand>(name, 0, &log);
        // The plain pointer is taken before ownership moves on, and after the loop it refers to
        // bar B. The move into a base-class owner is needed because AddCommand takes the address
        // of exactly that type.
        second = command.get();
        std::unique_ptr<CLVDynCommand> owned = std::move(command);
        frame->dyn.AddCommand(&owned);
    }
    ASSERT_EQ(second->GetId(), 9001u);
    second->m_check = 1;
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    auto bars = std::make_unique<CMenu>();
    ASSERT_TRUE(bars->CreatePopupMenu());
    bars->AppendMenu(MF_STRING, 9001, L"bar B");
    // No command has id 9100, and bar A gets no item, so the idle pass can update only 9001.
    bars->AppendMenu(MF_STRING, 9100, L"nobody's");
    ASSERT_TRUE(menu.AppendMenu(MF_POPUP, std::move(bars), L"Bars"));
    ASSERT_TRUE(frame->SetMenu(&menu));

    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(log, std::vector<std::string>{"UpdateUI 9001"});
    // Both bits are masked and only MF_CHECKED may remain: the item is checked and also not
    // grayed.
    EXPECT_EQ(menu.GetMenuState(9001, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(menu.GetMenuState(9100, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED) << "an id without a handler is disabled";

    log.clear();
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(9001, 0), 0);
    // Choosing the item asks for its state again before running it, hence two entries.
    EXPECT_EQ(log, (std::vector<std::string>{"UpdateUI 9001", "Execute 9001"}));

    // Disabled by its update, it is not run.
    second->m_enable = FALSE;
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(menu.GetMenuState(9001, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    log.clear();
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(9001, 0), 0);
    // The update is still asked for, but its disabled answer stops Execute.
    EXPECT_EQ(log, std::vector<std::string>{"UpdateUI 9001"});

    // The menu is a local of this test, so it is taken off the frame before the window is
    // destroyed.
    frame->SetMenu(nullptr);
    frame->DestroyWindow();
}

} // namespace
