// CUICommandList: the commands a desktop offers for keyboard shortcuts,
// each with an id, a name that stays the same from run to run (dynamic
// commands: a prefix and the item's own name), a description and a flag.
// Filled from menus, from ranges of dynamic commands and from the stored
// window/level presets; the shortcut table filters its keys against it.
#pragma once

#include "basecraft/rg.h"
#include "paneforge/framework/uitoolbar.h"

#include <memory>

class CGKey;
class CMenu;

class CUICommandList {
public:
    // The ids of the window/level preset commands.
    static constexpr UINT kFirstWindowPreset = 10298;
    static constexpr UINT kLastWindowPreset = 10397;

    CUICommandList() = default;
    CUICommandList(const CUICommandList& other) : m_commands(other.m_commands) {}
    CUICommandList& operator=(const CUICommandList& other);

    void Clear();
    int GetSize() const { return m_commands.GetSize(); }
    const CUICommand& GetAt(int index) const { return m_commands[index]; }
    void Add(const CUICommand& command);
    void Append(const CUICommandList& list);
    // Commands first + i named prefix + names[i]; callers give at most last - first + 1 names.
    int AppendCmdRange(unsigned long first, unsigned long last, const RG<CString>* names, const CString& namePrefix,
                       const CString& descriptionPrefix);
    int RemoveCmdRange(unsigned long first, unsigned long last);
    // Removes the commands whose ids the other list has; the count left, or -1 without a list.
    int RemoveIfAlreadyPresent(const CUICommandList* other);
    int Find(unsigned int id) const;
    // Case-sensitive.
    int Find(const CString& name) const;
    // An empty description becomes the command's string up to its first line feed (else tab).
    void FillEmptyDecriptionWithTooltipText();
    // Every command item of the menu and its popups, named by its text.
    void ReadFromMenu(const CMenu* menu);
    // The kit's list of the commands, built again after each change.
    const SECCommandList& GetSECComandList() const;
    // The value names (empty tag) or the tag's string values of the key and all its sub-keys.
    static void ReadStringsRecursively(const CGKey& key, const CString& tag, RG<CString>& out, bool unique);
    // Commands for the stored window/level presets and the three built-in choices.
    int GetModalityWindowPresets();

private:
    mutable std::unique_ptr<SECCommandList> m_pSECList;
    RG<CUICommand> m_commands;
};
