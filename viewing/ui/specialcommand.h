// CSpecialCommand: what leaving the viewed studies does with their unsaved
// work (leave it, ask, save it), which status the saved studies get, and for
// which study statuses the command may be given at all.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CSpecialCommand {
public:
    // How the changes are treated on leaving.
    enum ESaveBehaviour : int {
        SAVE_NONE = 0, // the changes stay unsaved
        SAVE_ASK = 1, // the Save Data dialog asks
        SAVE_WITHOUT_ASKING = 2, // saved without a question
    };

    // restricted false: the command may be given whatever the studies' status is.
    explicit CSpecialCommand(bool restricted) : m_restricted(restricted) {}

    // Not restricted, or the status is one of the current statuses (case-sensitive, whole text).
    bool AppliesToStatus(const CString& status) const;

    int GetSaveBehaviour() const { return m_saveBehaviour; }
    void SetSaveBehaviour(int behaviour) { m_saveBehaviour = behaviour; }
    const CString& GetNewStatus() const { return m_newStatus; }
    void SetNewStatus(const CString& status) { m_newStatus = status; }
    void GetCurrentStatuses(RG<CString>* statuses) const { statuses->Copy(m_currentStatuses); }
    void SetCurrentStatuses(const RG<CString>& statuses) { m_currentStatuses.Copy(statuses); }
    bool IsRestricted() const { return m_restricted; }

private:
    int m_saveBehaviour = SAVE_ASK;
    CString m_newStatus;
    RG<CString> m_currentStatuses;
    bool m_restricted;
};
