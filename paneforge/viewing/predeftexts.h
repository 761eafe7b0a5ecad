// CUIPredefTextAnnotsMgr: the user's groups of ready-made annotation texts
// ("PredefinedTextAnnotations", one sub-key per group with its "Texts"),
// edited in memory by a settings page, written back when the manager goes,
// and offered as the popup menu "Add Predefined Text" with one command id
// per text.
#pragma once

#include "basecraft/keyenum.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <memory>
#include <vector>

class CGKey;
class CMenu;

class CUIPredefTextAnnotsMgr {
public:
    // The texts of all groups, in order, take consecutive ids from here on.
    static constexpr int kFirstCommand = 10642;
    static constexpr int kLastCommand = 10741;

    // Loads the groups below the key's "PredefinedTextAnnotations".
    explicit CUIPredefTextAnnotsMgr(const CGKey& key);
    // Writes the groups back when they changed.
    ~CUIPredefTextAnnotsMgr();
    CUIPredefTextAnnotsMgr(const CUIPredefTextAnnotsMgr&) = delete;
    CUIPredefTextAnnotsMgr& operator=(const CUIPredefTextAnnotsMgr&) = delete;

    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    // Replaces out's content with the group's texts; false for an index outside the list.
    bool GetGroup(RG<CString>* out, int index) const;
    // Takes the group; a negative index or one past the end appends.
    void InsertGroup(RG<CString>* group, int index);
    void Clear();
    bool IsModified() const { return m_modified; }

    // The text of a command id; empty outside the range or past the last text.
    CString GetText(int commandId) const;
    // Null without groups, and when the menu cannot be built (logged).
    std::unique_ptr<CMenu> CreateMenu() const;

private:
    void RestoreFromRegistry();
    // Stores the groups when modified, whole or (false, logged) not at all.
    bool SaveToRegistry();
    // The group keys in the one order both loading and saving use.
    bool ListGroupKeys(RG<CString>* names) const;

    std::vector<std::unique_ptr<RG<CString>>> m_groups;
    bool m_modified = false;
    bool m_keyOpen = false;
    CGKeyEnumParent m_parent;
};
