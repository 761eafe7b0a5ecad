/*
 * Tests a study status against the command's list; a restricted command with an empty list applies
 * to none.
 */
#include "viewing/ui/specialcommand.h"

bool CSpecialCommand::AppliesToStatus(const CString& status) const {
    if (!m_restricted) return true;
    for (int i = 0; i < m_currentStatuses.GetSize(); ++i)
        if (m_currentStatuses[i] == status) return true;
    return false;
}
