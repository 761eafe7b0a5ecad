// CMsgCfgProfileEvent: sent by the profile list of the reporting
// configuration when a profile was modified (its name may have changed) or
// deleted, so that the status mapping keeps pointing at the right profiles.
#pragma once

#include "basecraft/messages.h"
#include "platform/cstring.h"

class CMsgCfgProfileEvent : public TMsg<CMsgCfgProfileEvent> {
public:
    enum EKind : int { kModified = 1, kDeleted = 2 };

    CMsgCfgProfileEvent(int kind, const CString& name, int index) : m_kind(kind), m_name(name), m_index(index) {}
    CMsgCfgProfileEvent(int kind, const CString& oldName, const CString& name, int index)
        : m_kind(kind), m_name(name), m_oldName(oldName), m_index(index) {}
    ~CMsgCfgProfileEvent() override = default;

    int GetKind() const { return m_kind; }
    // Modified: the name after the wizard; deleted: the deleted profile's name.
    const CString& GetName() const { return m_name; }
    // Modified: the name before the wizard ran; deleted: empty.
    const CString& GetOldName() const { return m_oldName; }
    // The profile's index among the configuration's copies (deleted: the one it had).
    int GetIndex() const { return m_index; }

private:
    int m_kind;
    CString m_name;
    CString m_oldName;
    int m_index;
};
