/*
 * Holds groups of texts in memory between a read in the constructor and a write in the destructor.
 * Edits touch only the list and set m_modified, which decides whether anything is written. The
 * sorted key order ties list and store together: the group at index i is written to the i-th key.
 * CreateMenu numbers the texts of all groups in one run, and GetText counts the same way to turn
 * an id back into its text, so editing the groups changes what the ids of an earlier menu mean.
 */
#include "paneforge/viewing/predeftexts.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "platform/ui/menu.h"

#include <algorithm>
#include <string>

namespace {

const wchar_t kPredefKey[] = L"PredefinedTextAnnotations";
const wchar_t kTextsTag[] = L"Texts";
const wchar_t kGroupBase[] = L"Group";

// The name in UTF-16 code units, so that names sort as the stored keys do everywhere.
std::u16string PredefCodeUnits(const CString& text) {
    std::u16string units;
    for (const wchar_t* p = text.GetString(); *p; ++p) {
        const auto c = static_cast<char32_t>(*p);
        // Applies only where wchar_t is wider than 16 bits: 0x1F600 becomes the pair 0xD83D,
        // 0xDE00.
        if (c > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

bool SamePredefName(const CString& a, const CString& b) { return a.CompareNoCase(b.GetString()) == 0; }

void LogMenuError(int id, const CString& text) {
    NGEventLog::LogIf(NGEventLog::Error, id, [&] { return NGEventLog::CMessage(text); });
}

} // namespace

CUIPredefTextAnnotsMgr::CUIPredefTextAnnotsMgr(const CGKey& key) {
    m_keyOpen = m_parent.SetKey(key, kPredefKey);
    if (m_keyOpen) RestoreFromRegistry();
}

CUIPredefTextAnnotsMgr::~CUIPredefTextAnnotsMgr() { SaveToRegistry(); }

bool CUIPredefTextAnnotsMgr::GetGroup(RG<CString>* out, int index) const {
    if (!out || index < 0 || index >= GetGroupCount()) return false;
    out->Copy(*m_groups[static_cast<std::size_t>(index)]);
    return true;
}

void CUIPredefTextAnnotsMgr::InsertGroup(RG<CString>* group, int index) {
    // Ownership passes here whatever the index is, so the caller must not delete the group; null
    // stands for an empty group.
    std::unique_ptr<RG<CString>> owned(group ? group : new RG<CString>);
    if (index < 0 || index >= GetGroupCount())
        m_groups.push_back(std::move(owned));
    else
        m_groups.insert(m_groups.begin() + index, std::move(owned));
    m_modified = true;
}

void CUIPredefTextAnnotsMgr::Clear() {
    m_groups.clear();
    m_modified = true;
}

CString CUIPredefTextAnnotsMgr::GetText(int commandId) const {
    if (commandId < kFirstCommand || commandId > kLastCommand) return CString();
    // With groups of 3 and 2 texts, id 10646 starts at position 4; the first group takes off 3,
    // leaving 1, the second text of the second group.
    int position = commandId - kFirstCommand;
    for (const auto& group : m_groups) {
        if (position < group->GetSize()) return (*group)[position];
        position -= group->GetSize();
    }
    return CString();
}

bool CUIPredefTextAnnotsMgr::ListGroupKeys(RG<CString>* names) const {
    names->RemoveAll();
    if (!m_parent.EnumSubKeys(names, false, false)) return false;
    // "Group10" stays before "Group2" on reading and on writing, so that
    // every group goes back to the key it came from.
    std::stable_sort(names->Vector().begin(), names->Vector().end(),
                     [](const CString& a, const CString& b) { return PredefCodeUnits(a) < PredefCodeUnits(b); });
    return true;
}

void CUIPredefTextAnnotsMgr::RestoreFromRegistry() {
    Clear();
    RG<CString> names;
    ListGroupKeys(&names);
    for (const CString& name : names) {
        CGKey sub;
        if (!sub.OpenIfExists(m_parent.GetKey(), name)) continue;
        RG<CString> texts;
        if (!sub.GetTagRGCString(&texts, kTextsTag)) continue;
        auto group = std::make_unique<RG<CString>>();
        for (const CString& text : texts)
            if (!text.IsEmpty()) group->Add(text);
        if (!group->IsEmpty()) m_groups.push_back(std::move(group));
    }
    // Clear has set the flag; without this reset a mere load would be written back.
    m_modified = false;
}

bool CUIPredefTextAnnotsMgr::SaveToRegistry() {
    // Having nothing to write, or no key to write to, counts as success.
    if (!m_modified || !m_keyOpen) return true;
    // The groups are stored all at once or not at all: a crash or a failed
    // write half-way keeps the stored ones (and the texts stay modified).
    CGKey parent(m_parent.GetKey());
    CGKeyTransaction txn(parent);
    bool ok = txn.IsActive();
    RG<CString> names;
    ok = ok && ListGroupKeys(&names);
    const int groups = GetGroupCount();
    // Surplus keys go from the end, so the remaining groups keep their keys: with 5 keys and 3
    // groups, indices 4 and 3 are deleted.
    for (int i = names.GetSize() - 1; ok && i >= groups; --i) ok = m_parent.DeleteSubKey(names[i], false);
    for (int count = std::min(names.GetSize(), groups); count < groups; ++count) {
        // A new key's name comes from the enumeration; a hand-made key
        // called "Group" would only be opened again, so another hint then.
        CString hint = kGroupBase;
        // Tries "Group", then "Group1", "Group2" and so on until no listed key has that name,
        // ignoring case.
        for (int n = 1; std::any_of(names.begin(), names.end(), [&](const CString& k) { return SamePredefName(k, hint); });
             ++n)
            hint = CString(kGroupBase) + FormatString(L"%d", n);
        CGKeyEnum created;
        if (!ok || !created.Open(&m_parent, hint, true)) {
            ok = false;
            break;
        }
        // The next round must see this name when it looks for a free hint.
        names.Add(created.GetEnumName());
    }
    // Listed afresh because a new key may sort between the old ones and deleted names are still in
    // the list; the count check keeps names[i] below in range.
    ok = ok && ListGroupKeys(&names) && names.GetSize() >= groups;
    for (int i = 0; ok && i < groups; ++i) {
        CGKey sub;
        ok = sub.Open(m_parent.GetKey(), names[i], true) &&
             sub.SetTagRGCString(kTextsTag, *m_groups[static_cast<std::size_t>(i)]);
    }
    if (!txn.End(ok)) return false;
    m_modified = false;
    return true;
}

std::unique_ptr<CMenu> CUIPredefTextAnnotsMgr::CreateMenu() const {
    if (m_groups.empty()) return nullptr;
    auto menu = std::make_unique<CMenu>();
    if (!menu->CreatePopupMenu()) {
        LogMenuError(11495, L"Could not create 'Add Predefined Text' popup menu");
        return nullptr;
    }
    int next = kFirstCommand;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        for (const CString& text : *m_groups[g]) {
            // The range holds 100 ids, so a 101st text gives up the whole menu rather than showing
            // part of it.
            if (next > kLastCommand) {
                LogMenuError(11497, L"Total number of predefined text annotations exceeds limit.");
                return nullptr;
            }
            if (!menu->AppendMenu(MF_STRING, static_cast<UINT_PTR>(next), text.GetString()))
                LogMenuError(11496, CString(L"Could not append predefined annotation") + text +
                                        L" to  'Add Predefined Text' popup menu");
            // Advances even when the append failed, since GetText counts that text too; separators
            // take no id.
            ++next;
        }
        if (g + 1 < m_groups.size() && !menu->AppendMenu(MF_SEPARATOR)) {
            LogMenuError(11498, L"Could not append separator");
            return nullptr;
        }
    }
    return menu;
}
