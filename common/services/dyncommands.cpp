/*
 * Keeps the commands in one list sorted by id, and the methods lean on that order: AddCommand
 * finds the lowest gap in a single pass and inserts there, and FindCommand can stop early.
 * Removal, help lookup and message routing go through FindCommand and treat a negative position as
 * an unknown id. A removed command frees its id for a later AddCommand.
 */
#include "common/services/dyncommands.h"

#include <iterator>

CLVDynCommand::CLVDynCommand(const CString& name) : m_strName(name) {}

CLVDynCommand::~CLVDynCommand() = default;

bool CLVDynCommand::IsEqual(const CLVDynCommand& other) const { return m_nId == other.m_nId; }

CLVDynCommandMgr::CLVDynCommandMgr() = default;

CLVDynCommandMgr::~CLVDynCommandMgr() { m_commands.RemoveAll(); }

unsigned int CLVDynCommandMgr::AddCommand(std::unique_ptr<CLVDynCommand>* command) {
    if (!command || !*command) return 0;
    auto& items = m_commands.Items();
    unsigned int candidate = kFirstId;
    std::size_t position = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CLVDynCommand& listed = *items[i];
        if (listed.IsEqual(**command)) return listed.GetId();
        // With 9000, 9001 and 9003 listed, the candidate climbs to 9002 and the position to 2,
        // then 9003 leaves both alone. The loop still runs to the end, because an equal command
        // may stand behind the gap.
        if (listed.GetId() <= candidate) {
            ++candidate;
            position = i + 1;
        }
    }
    (*command)->SetId(candidate);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(*command));
    return candidate;
}

std::unique_ptr<CLVDynCommand> CLVDynCommandMgr::RemoveCommand(unsigned int id) {
    const int position = FindCommand(id);
    if (position < 0) return nullptr;
    auto& items = m_commands.Items();
    auto it = items.begin() + position;
    std::unique_ptr<CLVDynCommand> command = std::move(*it);
    items.erase(it);
    return command;
}

unsigned int CLVDynCommandMgr::GetIdHelp(unsigned int id) const {
    const int position = FindCommand(id);
    if (position < 0) return 0;
    const unsigned int help = m_commands.GetAt(position)->GetIdHelp();
    return help == 0 ? kDefaultHelpId : help + kHelpIdBase;
}

BOOL CLVDynCommandMgr::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Answering the question would make the framework call a handler that
    // is not in any message map.
    if (pHandlerInfo) return FALSE;
    const int position = FindCommand(nID);
    if (position < 0) return FALSE;
    CLVDynCommand* command = m_commands.GetAt(position);
    if (nCode == CN_UPDATE_COMMAND_UI) {
        // An update without its CCmdUI has nothing to update.
        if (pExtra) command->UpdateUI(static_cast<CCmdUI*>(pExtra));
    } else if (nCode == CN_COMMAND) {
        command->Execute();
    }
    // A listed id counts as handled whatever the notification code, so that the message isn't
    // routed further.
    return TRUE;
}

int CLVDynCommandMgr::FindCommand(unsigned int id) const {
    const auto& items = m_commands.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const unsigned int listed = items[i]->GetId();
        if (listed == id) return static_cast<int>(i);
        if (listed > id) break;
    }
    return -1;
}
