#include "viewing/ui/lvoskemgr.h"

#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "paneforge/framework/commandlist.h"
#include "platform/syncobjects.h"
#include "viewing/ui/oskeentry.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

namespace {

constexpr const wchar_t* kOmKey = L"SpecialCommands";
constexpr const wchar_t* kOmEntryPrefix = L"enum_OSKE";

std::atomic<CLVOskeMgr*> s_qtype{nullptr};
CCriticalSection s_sect;

// The number of a sub-key named "enum_OSKE<n>", else 0.
long OmEntryNumber(const CString& name) {
    const int prefix = static_cast<int>(std::wcslen(kOmEntryPrefix));
    if (name.GetLength() <= prefix || name.Left(prefix).CompareNoCase(kOmEntryPrefix) != 0) return 0;
    const CString digits = name.Mid(prefix);
    long n = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
        const wchar_t c = digits[i];
        if (c < L'0' || c > L'9' || n > 100000) return 0;
        n = n * 10 + (c - L'0');
    }
    return n;
}

} // namespace

CLVOskeMgr* CLVOskeMgr::Instance() {
    if (CLVOskeMgr* mgr = s_qtype.load()) return mgr;
    CCritSecLock lock(s_sect);
    if (!s_qtype.load()) s_qtype.store(new CLVOskeMgr);
    return s_qtype.load();
}

CLVOskeMgr::CLVOskeMgr() { Load(); }

CLVOskeMgr::~CLVOskeMgr() = default;

bool CLVOskeMgr::Load() {
    m_entries.clear();
    CGKey commands;
    if (!commands.OpenUser(kOmKey, false)) return false;
    RG<CString> names;
    if (!commands.EnumSubKeys(&names)) return false;
    // The key lists its sub-keys by name, where "enum_OSKE10" comes before
    // "enum_OSKE2": the saved order is that of the numbers.
    std::vector<CString> ordered(names.begin(), names.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const CString& a, const CString& b) {
        const long na = OmEntryNumber(a), nb = OmEntryNumber(b);
        if (na == 0 || nb == 0) return na != 0 && nb == 0;
        return na < nb;
    });
    for (const CString& name : ordered) {
        if (GetSize() >= kMaxEntries) break;
        CGKey sub;
        if (!sub.Open(commands, name)) continue;
        auto entry = std::make_unique<COskeEntry>();
        if (entry->Read(sub)) m_entries.push_back(std::move(entry));
    }
    Renumber();
    return true;
}

bool CLVOskeMgr::Save() {
    CGKey commands;
    if (!commands.OpenUser(kOmKey, false)) {
        CGKey root;
        // The key logged why it could not be made.
        if (!root.OpenUser(CString()) || !commands.Open(root, kOmKey, true)) return false;
    }
    // The stored entries are replaced whole or not at all: a value that
    // cannot be written, or a crash, keeps the ones stored before.
    CGKeyTransaction txn(commands);
    bool ok = txn.IsActive();
    RG<CString> old;
    ok = ok && commands.EnumSubKeys(&old);
    for (int i = 0; ok && i < old.GetSize(); ++i) ok = commands.DeleteSubKey(old[i], true);
    for (int i = 0; ok && i < GetSize(); ++i) {
        CString name;
        name.Format(L"%s%d", kOmEntryPrefix, i + 1);
        CGKey sub;
        ok = sub.Open(commands, name, true) && m_entries[static_cast<size_t>(i)]->Write(sub);
    }
    return txn.End(ok);
}

COskeEntry* CLVOskeMgr::Add(DWORD nextItem, const RG<CString>& statuses, const CString& newStatus, const CString& name,
                            bool save) {
    // Ids past the range would reach neither the shortcut table nor the command lists.
    if (GetSize() >= kMaxEntries) return nullptr;
    auto entry = std::make_unique<COskeEntry>();
    entry->SetNextItem(nextItem);
    entry->SetSaveData(save);
    entry->SetCurrentStatuses(statuses);
    entry->SetNewStatus(newStatus);
    entry->SetName(name);
    entry->SetCommandId(kFirstCommand + static_cast<UINT>(GetSize()));
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

bool CLVOskeMgr::Remove(const COskeEntry* entry) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [entry](const std::unique_ptr<COskeEntry>& e) { return e.get() == entry; });
    if (it == m_entries.end()) return false;
    std::unique_ptr<COskeEntry> removed = std::move(*it);
    m_entries.erase(it);
    Renumber();
    return true;
}

COskeEntry* CLVOskeMgr::FindCommand(UINT id) const {
    for (const auto& entry : m_entries)
        if (entry->GetCommandId() == id) return entry.get();
    return nullptr;
}

COskeEntry* CLVOskeMgr::FindByName(const CString& name) const {
    for (const auto& entry : m_entries)
        if (entry->GetName() == name) return entry.get();
    return nullptr;
}

void CLVOskeMgr::Renumber() {
    for (size_t i = 0; i < m_entries.size(); ++i) m_entries[i]->SetCommandId(kFirstCommand + static_cast<UINT>(i));
}

bool AddSpecialCommands(CUICommandList& commands) {
    const CLVOskeMgr* mgr = CLVOskeMgr::Instance();
    for (int i = 0; i < mgr->GetSize(); ++i) {
        const COskeEntry* entry = mgr->GetAt(i);
        commands.Add(CUICommand(entry->GetCommandId(),
                                (CUIMsgStr(CLVOskeMgr::kCommandName, 1) << entry->GetName()).ToString(),
                                L"Special command", false));
    }
    return true;
}
