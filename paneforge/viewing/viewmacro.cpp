/*
 * Treats a list of owned commands as a single command, with execution, undo and validity all
 * derived from the commands it holds.
 */
#include "paneforge/viewing/viewmacro.h"

#include <algorithm>

CUIViewMacroCmd::CUIViewMacroCmd(bool multiDestination, unsigned int captionId)
    : CUIViewCmdBase(0, false), m_multiDestination(multiDestination), m_captionId(captionId) {}

CUIViewMacroCmd::~CUIViewMacroCmd() = default;

bool CUIViewMacroCmd::AddCommand(CUIViewCmdBase* command) {
    if (!command) return false;
    m_commands.emplace_back(command);
    // The highest mode wins, and Undo accepts only mode 1, so adding a mode 2 command makes the
    // whole macro refuse to undo.
    m_undoMode = std::max(m_undoMode, command->GetUndoMode());
    return true;
}

bool CUIViewMacroCmd::Execute() {
    for (int k = 0; k < GetCount(); ++k) {
        if (!GetCommand(k)->Execute()) {
            // The failed command is not undone itself: if the third fails, k is 2 and commands 1
            // and 0 are undone.
            RollBack(k);
            return false;
        }
    }
    return true;
}

bool CUIViewMacroCmd::RollBack(int count) {
    if (count == 0) return true;
    if (count < 0 || count > GetCount()) return false;
    for (int k = count - 1; k >= 0; --k) {
        if (!GetCommand(k)->Undo()) return false;
    }
    return true;
}

bool CUIViewMacroCmd::Undo() {
    if (m_undoMode != 1 || IsEmpty()) return false;
    return RollBack(GetCount());
}

bool CUIViewMacroCmd::IsValidAfterDelete(const CVImageContext* deleted) {
    return std::all_of(m_commands.begin(), m_commands.end(),
                       [deleted](const auto& command) { return command->IsValidAfterDelete(deleted); });
}
