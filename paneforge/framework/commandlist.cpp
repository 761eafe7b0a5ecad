#include "paneforge/framework/commandlist.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "widgetry/msgstr.h"

namespace {

constexpr UINT kMsgPresetDescription = 10809;
constexpr UINT kBuiltInPresets[] = {10982, 10984, 10983};
constexpr int kMaxPresets = 100;

// The item's text as a command name: without mnemonic marks and shortcut text.
CString MenuName(const CString& text) {
    CString name = text;
    if (const int tab = name.Find(L'\t'); tab >= 0) name = name.Left(tab);
    CString out;
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name[i] == L'&' && i + 1 < name.GetLength()) ++i;
        out += name[i];
    }
    return out;
}

void CollectMenu(HMENU menu, SECCommandList& list) {
    if (!menu) return;
    for (const HMENU__::CItem& item : menu->items) {
        if (item.popup) {
            CollectMenu(item.popup.get(), list);
            continue;
        }
        if (item.id == 0 || (item.flags & MF_SEPARATOR) || list.Find(item.id) >= 0) continue;
        list.Add(item.id, MenuName(item.text));
    }
}

} // namespace

CUICommandList& CUICommandList::operator=(const CUICommandList& other) {
    if (this != &other) {
        m_commands = other.m_commands;
        m_pSECList.reset();
    }
    return *this;
}

void CUICommandList::Clear() {
    m_pSECList.reset();
    m_commands.RemoveAll();
}

void CUICommandList::Add(const CUICommand& command) {
    m_pSECList.reset();
    m_commands.Add(command);
}

void CUICommandList::Append(const CUICommandList& list) {
    const RG<CUICommand> commands = list.m_commands; // the list may be this one
    for (const CUICommand& command : commands) Add(command);
}

int CUICommandList::AppendCmdRange(unsigned long first, unsigned long last, const RG<CString>* names,
                                   const CString& namePrefix, const CString& descriptionPrefix) {
    (void)last;
    if (!names) return 1;
    for (int i = 0; i < names->GetSize(); ++i)
        Add(CUICommand(static_cast<unsigned int>(first + static_cast<unsigned long>(i)), namePrefix + (*names)[i],
                       descriptionPrefix + (*names)[i], false));
    return 1;
}

int CUICommandList::RemoveCmdRange(unsigned long first, unsigned long last) {
    for (int i = m_commands.GetSize() - 1; i >= 0; --i)
        if (m_commands[i].m_nID >= first && m_commands[i].m_nID <= last) m_commands.RemoveAt(i);
    m_pSECList.reset();
    return 1;
}

int CUICommandList::RemoveIfAlreadyPresent(const CUICommandList* other) {
    if (!other) return -1;
    for (int i = m_commands.GetSize() - 1; i >= 0; --i)
        if (other->Find(m_commands[i].m_nID) >= 0) m_commands.RemoveAt(i);
    m_pSECList.reset();
    return m_commands.GetSize();
}

int CUICommandList::Find(unsigned int id) const {
    for (int i = 0; i < m_commands.GetSize(); ++i)
        if (m_commands[i].m_nID == id) return i;
    return -1;
}

int CUICommandList::Find(const CString& name) const {
    for (int i = 0; i < m_commands.GetSize(); ++i)
        if (m_commands[i].m_strName == name) return i;
    return -1;
}

void CUICommandList::FillEmptyDecriptionWithTooltipText() {
    for (CUICommand& command : m_commands) {
        if (!command.m_strDescription.IsEmpty()) continue;
        CString text;
        if (!NUi::LoadStringW(command.m_nID, &text)) continue;
        int end = text.Find(L'\n');
        if (end < 0) end = text.Find(L'\t');
        command.m_strDescription = end >= 0 ? text.Left(end) : text;
    }
    m_pSECList.reset();
}

void CUICommandList::ReadFromMenu(const CMenu* menu) {
    SECCommandList found;
    if (menu) CollectMenu(menu->GetSafeHmenu(), found);
    for (int i = 0; i < found.GetSize(); ++i)
        Add(CUICommand(found[i].m_nID, found[i].m_strName, found[i].m_strDescription, false));
    FillEmptyDecriptionWithTooltipText();
}

const SECCommandList& CUICommandList::GetSECComandList() const {
    if (!m_pSECList) {
        m_pSECList = std::make_unique<SECCommandList>();
        for (const CUICommand& command : m_commands)
            m_pSECList->Add(command.m_nID, command.m_strName, command.m_strDescription);
    }
    return *m_pSECList;
}

void CUICommandList::ReadStringsRecursively(const CGKey& key, const CString& tag, RG<CString>& out, bool unique) {
    if (tag.IsEmpty()) {
        RG<CString> names;
        if (key.EnumTags(&names)) out.Append(names);
    } else {
        CString value;
        if (key.GetTagCString(&value, tag)) out.Add(value);
    }
    RG<CString> subKeys;
    key.EnumSubKeys(&subKeys);
    for (const CString& name : subKeys) {
        CGKey sub;
        if (sub.OpenIfExists(key, name)) ReadStringsRecursively(sub, tag, out, false);
    }
    if (!unique || subKeys.IsEmpty()) return;
    for (int i = 0; i < out.GetSize(); ++i)
        for (int j = out.GetSize() - 1; j > i; --j)
            if (out[j] == out[i]) out.RemoveAt(j);
}

int CUICommandList::GetModalityWindowPresets() {
    RG<CString> names;
    CGKey key;
    if (key.OpenUser(L"Window Levels", false)) ReadStringsRecursively(key, CString(), names, true);
    UINT next = kFirstWindowPreset;
    for (int i = 0; i < names.GetSize() && i < kMaxPresets; ++i) {
        Add(CUICommand(next, L"Image:Window:" + names[i], CUIMsgStr(kMsgPresetDescription, 0).ToString() + names[i],
                       true));
        ++next;
        if (next > kLastWindowPreset) {
            NGEventLog::Log(NGEventLog::Error, 11430,
                            NGEventLog::CMessage(L"Too many Window/Level presets. Maximum is number is %1") << kMaxPresets);
            break;
        }
    }
    for (UINT id : kBuiltInPresets) {
        const CString text = CUIMsgStr(id, 0).ToString();
        Add(CUICommand(next++, L"Image:Window:" + text, L"Set Window/Level preset to " + text, false));
    }
    return 1;
}
