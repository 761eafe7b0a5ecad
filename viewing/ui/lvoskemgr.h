// CLVOskeMgr: the special commands the user defined, in order, each with the
// command id 30543 plus its place in the list; stored under the user's
// "SpecialCommands", one sub-key "enum_OSKE<n>" per command, replaced whole by
// each save. Used on the user-interface thread only.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class COskeEntry;
class CUICommandList;

class CLVOskeMgr {
public:
    static constexpr UINT kFirstCommand = 30543;
    static constexpr UINT kLastCommand = 30642;
    static constexpr int kMaxEntries = static_cast<int>(kLastCommand - kFirstCommand + 1);
    // The command's name: text 30802 with the entry's name.
    static constexpr UINT kCommandName = 30802;

    // The process's manager, made and loaded on first use.
    static CLVOskeMgr* Instance();

    // Loads the stored entries; the result of that load is not kept.
    CLVOskeMgr();
    ~CLVOskeMgr();
    CLVOskeMgr(const CLVOskeMgr&) = delete;
    CLVOskeMgr& operator=(const CLVOskeMgr&) = delete;

    // Replaces the list by the stored entries (a sub-key that cannot be read
    // is skipped); false with the list empty when the key is missing.
    bool Load();
    // Stores the list in place of the stored entries, all at once: false
    // (logged) with the stored entries kept when any of it cannot be written.
    bool Save();

    // A new entry at the end, owned by the manager; nothing is stored until
    // Save. Null when the list already holds kMaxEntries entries.
    COskeEntry* Add(DWORD nextItem, const RG<CString>& statuses, const CString& newStatus, const CString& name,
                    bool save);
    // Deletes the entry; the ones behind it move up one id. False when it is not in the list.
    bool Remove(const COskeEntry* entry);

    COskeEntry* FindCommand(UINT id) const;
    // Case-sensitive, whole name.
    COskeEntry* FindByName(const CString& name) const;
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    COskeEntry* GetAt(int index) const { return m_entries[static_cast<size_t>(index)].get(); }

private:
    void Renumber();

    std::vector<std::unique_ptr<COskeEntry>> m_entries;
};

// One command per entry, in list order: its id, its name (text 30802), the
// description "Special command".
bool AddSpecialCommands(CUICommandList& commands);
