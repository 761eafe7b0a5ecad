// COskeEntry: one special command the user defined: its name, what it does
// to the studies (an owned, restricted CSpecialCommand), where the viewer goes
// afterwards and the command id that shortcuts and menus carry; read from and
// written to one sub-key of the user's "SpecialCommands".
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "viewing/ui/specialcommand.h"

class CGKey;

class COskeEntry {
public:
    // Where the viewer goes after the command.
    enum ENextItem : DWORD {
        NEXT_PREVIOUS_ITEM = 0,
        NEXT_NEXT_ITEM = 1,
        NEXT_CLOSE_VIEWER = 2,
    };

    COskeEntry() = default;
    COskeEntry(const COskeEntry&) = delete;
    COskeEntry& operator=(const COskeEntry&) = delete;

    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    DWORD GetNextItem() const { return m_nextItem; }
    void SetNextItem(DWORD next) { m_nextItem = next; }
    // Whether the changes are saved (save behaviour not 0).
    bool GetSaveData() const { return m_command.GetSaveBehaviour() != CSpecialCommand::SAVE_NONE; }
    // Save behaviour 2 (save without asking) or 0 (leave unsaved).
    void SetSaveData(bool save);
    void GetCurrentStatuses(RG<CString>* statuses) const { m_command.GetCurrentStatuses(statuses); }
    void SetCurrentStatuses(const RG<CString>& statuses) { m_command.SetCurrentStatuses(statuses); }
    const CString& GetNewStatus() const { return m_command.GetNewStatus(); }
    void SetNewStatus(const CString& status) { m_command.SetNewStatus(status); }
    UINT GetCommandId() const { return m_commandId; }
    void SetCommandId(UINT id) { m_commandId = id; }
    const CSpecialCommand& GetCommand() const { return m_command; }
    CSpecialCommand& GetCommand() { return m_command; }

    // The entry's sub-key: false (the entry unchanged in part) when "Name",
    // "NextItem", "CurrentStatus" or "NewStatus" is missing; a missing
    // "SaveData" reads as set.
    bool Read(const CGKey& key);
    // Stops at the first value that cannot be written, answering false.
    bool Write(CGKey& key) const;

private:
    CSpecialCommand m_command{true};
    DWORD m_nextItem = NEXT_PREVIOUS_ITEM;
    CString m_name;
    UINT m_commandId = 0;
};
