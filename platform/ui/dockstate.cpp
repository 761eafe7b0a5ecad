/*
 * Copies docking records and keeps them in the registry, each bar under its own key and the count
 * under a summary key. SaveState and LoadState drive WriteBar and ReadBar, which must agree on
 * entry names and go through the profile functions for single values. Changes that span several
 * keys run inside InOneTransaction, so a failed step undoes those before it. CopyTree carries
 * whole sets of states between keys for the two functions at the end. Reading falls back to
 * defaults, or passes a bar over, when stored data is missing or malformed.
 */
#include "platform/ui/dockstate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

// m_pBar is copied as a plain pointer, so both records describe the same bar. The rest goes
// through CopyDockingData, because the extra state sits in a unique_ptr and has to be cloned.
SECControlBarInfo::SECControlBarInfo(const SECControlBarInfo& other) : m_nBarID(other.m_nBarID), m_pBar(other.m_pBar) {
    CopyDockingData(other);
}

SECControlBarInfo& SECControlBarInfo::operator=(const SECControlBarInfo& other) {
    if (this != &other) {
        m_nBarID = other.m_nBarID;
        m_pBar = other.m_pBar;
        CopyDockingData(other);
    }
    return *this;
}

SECControlBarInfo::~SECControlBarInfo() = default;

void SECControlBarInfo::CopyDockingData(const SECControlBarInfo& other, bool withVisibility) {
    if (this == &other) return;
    if (withVisibility) m_bVisible = other.m_bVisible;
    m_bFloating = other.m_bFloating;
    m_bHorz = other.m_bHorz;
    m_nDockBarID = other.m_nDockBarID;
    m_nRow = other.m_nRow;
    m_nColumn = other.m_nColumn;
    m_fPctWidth = other.m_fPctWidth;
    m_nHeight = other.m_nHeight;
    m_pointPos = other.m_pointPos;
    m_nMRUDockID = other.m_nMRUDockID;
    m_rectMRUDockPos = other.m_rectMRUDockPos;
    m_rectMRUFloatPos = other.m_rectMRUFloatPos;
    m_arrBarID = other.m_arrBarID;
    // Clone gives this record an extra state of its own, so that neither record frees or changes
    // the other's.
    m_pBarInfoEx = other.m_pBarInfoEx ? other.m_pBarInfoEx->Clone() : nullptr;
}

// Ids are compared as well, but m_pBar and the extra state are not. Shares have to match exactly,
// and as NaN never equals itself, a record with such a share differs even from its own copy.
bool SECControlBarInfo::SamePlace(const SECControlBarInfo& o) const {
    return m_nBarID == o.m_nBarID && m_bVisible == o.m_bVisible && m_bFloating == o.m_bFloating &&
           m_bHorz == o.m_bHorz && m_nDockBarID == o.m_nDockBarID && m_nRow == o.m_nRow && m_nColumn == o.m_nColumn &&
           m_fPctWidth == o.m_fPctWidth && m_nHeight == o.m_nHeight && m_pointPos == o.m_pointPos &&
           m_nMRUDockID == o.m_nMRUDockID && m_rectMRUDockPos == o.m_rectMRUDockPos &&
           m_rectMRUFloatPos == o.m_rectMRUFloatPos && m_arrBarID == o.m_arrBarID;
}

namespace NUi {

int GetProfileInt(HKEY section, const wchar_t* entry, int defaultValue) {
    // size goes in as the room in value and comes back as the stored length. An entry of another
    // type or length gives the default instead of a half-filled number. Negative numbers survive
    // the trip through DWORD: -1 is stored as 0xFFFFFFFF and reads back as -1.
    DWORD type = 0, value = 0, size = sizeof value;
    if (NPlat::RegQueryValueEx(section, entry, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return defaultValue;
    return static_cast<int>(value);
}

BOOL WriteProfileInt(HKEY section, const wchar_t* entry, int value) {
    const auto v = static_cast<DWORD>(value);
    return NPlat::RegSetValueEx(section, entry, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
           ERROR_SUCCESS;
}

BOOL WriteProfileString(HKEY section, const wchar_t* entry, const CString& text) {
    // REG_SZ data includes its ending zero, which is two bytes in UTF-16: a text of two letters
    // takes 4 bytes plus 2.
    std::string bytes = text.ToUtf16LE();
    bytes.append(2, '\0');
    return NPlat::RegSetValueEx(section, entry, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

BOOL GetProfileString(HKEY section, const wchar_t* entry, CString* text) {
    DWORD type = 0, size = 0;
    if (NPlat::RegQueryValueEx(section, entry, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    std::string bytes(size, '\0');
    if (NPlat::RegQueryValueEx(section, entry, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
        return FALSE;
    bytes.resize(size);
    // Zeros go in pairs, one UTF-16 unit at a time, since the upper byte of a plain letter is 0
    // too: the bytes 61 00 00 00 shrink to 61 00, and the letter stays whole. A text stored
    // without an ending zero comes through unchanged.
    while (bytes.size() >= 2 && bytes[bytes.size() - 1] == '\0' && bytes[bytes.size() - 2] == '\0')
        bytes.resize(bytes.size() - 2);
    *text = CString::FromUtf16LE(bytes.data(), bytes.size());
    return TRUE;
}

} // namespace NUi

namespace {

using NUi::GetProfileInt;
using NUi::WriteProfileInt;

bool WriteText(HKEY key, const wchar_t* entry, const CString& text) { return NUi::WriteProfileString(key, entry, text); }
bool ReadText(HKEY key, const wchar_t* entry, CString* text) { return NUi::GetProfileString(key, entry, text); }

// More bars than any bar holds: a count beyond it is not believed.
constexpr int kMaxBars = 4096;

// Closes the key it holds when it goes.
class CKeyHolder {
public:
    CKeyHolder() = default;
    CKeyHolder(const CKeyHolder&) = delete;
    CKeyHolder& operator=(const CKeyHolder&) = delete;
    ~CKeyHolder() {
        if (m_key) NPlat::RegCloseKey(m_key);
    }
    // Where an open or create call puts the key. A key already held would be overwritten without
    // being closed, so a holder may be filled just once.
    HKEY* Out() { return &m_key; }
    operator HKEY() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

CString SummaryName(const CString& name) { return name + L"-Summary"; }
CString BarKeyName(const CString& name, int index) { return name + L"-Bar" + CString(std::to_wstring(index)); }

// Shares are kept as text, the shortest that reads back to the same float,
// so that they read the same in any locale and in the store's own tools.
bool WriteFloat(HKEY key, const wchar_t* entry, float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return WriteText(key, entry, CString(std::string(buffer, result.ptr)));
}

float ReadFloat(HKEY key, const wchar_t* entry, float defaultValue) {
    CString text;
    if (!ReadText(key, entry, &text)) return defaultValue;
    const std::string utf8 = text.ToUtf8();
    float value = 0;
    const auto result = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
    // The number has to fill the whole text: "1,5" stops at the comma and gives the default, and
    // so does "inf", which parses but is not finite.
    if (result.ec != std::errc() || result.ptr != utf8.data() + utf8.size() || !std::isfinite(value))
        return defaultValue;
    return value;
}

bool WriteRect(HKEY key, const wchar_t* prefix, const CRect& r) {
    const CString p(prefix);
    return WriteProfileInt(key, p + L"Left", r.left) && WriteProfileInt(key, p + L"Top", r.top) &&
           WriteProfileInt(key, p + L"Right", r.right) && WriteProfileInt(key, p + L"Bottom", r.bottom);
}

CRect ReadRect(HKEY key, const wchar_t* prefix) {
    const CString p(prefix);
    return CRect(GetProfileInt(key, p + L"Left", 0), GetProfileInt(key, p + L"Top", 0),
                 GetProfileInt(key, p + L"Right", 0), GetProfileInt(key, p + L"Bottom", 0));
}

bool WriteBar(HKEY key, const SECControlBarInfo& info) {
    // The chain stops at the first write that fails and leaves the key part-written; SaveState's
    // transaction takes that back.
    bool ok = WriteProfileInt(key, L"BarID", static_cast<int>(info.m_nBarID)) &&
              WriteProfileInt(key, L"Visible", info.m_bVisible ? 1 : 0) &&
              WriteProfileInt(key, L"Floating", info.m_bFloating ? 1 : 0) &&
              WriteProfileInt(key, L"Horz", info.m_bHorz ? 1 : 0) &&
              WriteProfileInt(key, L"DockBarID", static_cast<int>(info.m_nDockBarID)) &&
              WriteProfileInt(key, L"Row", info.m_nRow) && WriteProfileInt(key, L"Column", info.m_nColumn) &&
              WriteFloat(key, L"PctWidth", info.m_fPctWidth) && WriteProfileInt(key, L"Height", info.m_nHeight) &&
              WriteProfileInt(key, L"XPos", info.m_pointPos.x) && WriteProfileInt(key, L"YPos", info.m_pointPos.y) &&
              WriteProfileInt(key, L"MRUDockID", static_cast<int>(info.m_nMRUDockID)) &&
              WriteRect(key, L"MRUDock", info.m_rectMRUDockPos) &&
              WriteRect(key, L"MRUFloat", info.m_rectMRUFloatPos) &&
              WriteProfileInt(key, L"Contains", static_cast<int>(info.m_arrBarID.size()));
    // Contains holds the number of ids, and Contains0, Contains1 and so on hold the ids, so a bar
    // that holds two others takes three entries.
    for (std::size_t i = 0; ok && i < info.m_arrBarID.size(); ++i)
        ok = WriteProfileInt(key, CString(L"Contains") + CString(std::to_wstring(i)),
                             static_cast<int>(info.m_arrBarID[i]));
    // The extra state writes into the same key, so its entry names must not clash with those
    // above.
    return ok && (!info.m_pBarInfoEx || info.m_pBarInfoEx->SaveState(key));
}

bool ReadBar(HKEY key, SECControlBarInfo* info,
             const std::function<std::unique_ptr<SECControlBarInfoEx>(UINT)>& createInfoEx) {
    const int id = GetProfileInt(key, L"BarID", 0);
    // An id of 0 means none, whether the entry is missing or holds 0. The defaults below match
    // those of a new SECControlBarInfo, so a missing entry leaves its member as in a fresh record;
    // keep the two in step.
    if (id == 0) return false;
    info->m_nBarID = static_cast<UINT>(id);
    info->m_bVisible = GetProfileInt(key, L"Visible", 1) != 0;
    info->m_bFloating = GetProfileInt(key, L"Floating", 0) != 0;
    info->m_bHorz = GetProfileInt(key, L"Horz", 1) != 0;
    info->m_nDockBarID = static_cast<UINT>(GetProfileInt(key, L"DockBarID", static_cast<int>(AFX_IDW_DOCKBAR_BOTTOM)));
    info->m_nRow = GetProfileInt(key, L"Row", 0);
    info->m_nColumn = GetProfileInt(key, L"Column", 0);
    info->m_fPctWidth = ReadFloat(key, L"PctWidth", 1.0f);
    info->m_nHeight = GetProfileInt(key, L"Height", 180);
    info->m_pointPos = CPoint(GetProfileInt(key, L"XPos", 0), GetProfileInt(key, L"YPos", 0));
    info->m_nMRUDockID = static_cast<UINT>(GetProfileInt(key, L"MRUDockID", 0));
    info->m_rectMRUDockPos = ReadRect(key, L"MRUDock");
    info->m_rectMRUFloatPos = ReadRect(key, L"MRUFloat");
    const int bars = GetProfileInt(key, L"Contains", 0);
    for (int i = 0; i < bars && i < kMaxBars; ++i) {
        const int bar = GetProfileInt(key, CString(L"Contains") + CString(std::to_wstring(i)), 0);
        if (bar != 0) info->m_arrBarID.push_back(static_cast<UINT>(bar));
    }
    // The extra state is made by id, so the id has to be read first. Extra state that fails to
    // load is dropped, and the bar is kept without it.
    if (createInfoEx) info->m_pBarInfoEx = createInfoEx(info->m_nBarID);
    if (info->m_pBarInfoEx && !info->m_pBarInfoEx->LoadState(key)) info->m_pBarInfoEx.reset();
    return true;
}

// The index of a bar key of this name ("<name>-Bar<digits>"), or -1.
int BarKeyIndex(const CString& key, const CString& name) {
    const CString prefix = name + L"-Bar";
    if (key.GetLength() <= prefix.GetLength() || key.Left(prefix.GetLength()).CompareNoCase(prefix) != 0) return -1;
    const CString digits = key.Mid(prefix.GetLength());
    if (digits.GetLength() > 9) return kMaxBars;
    // At most nine digits get here, so index stays at or below 999999999 and fits an int. For the
    // name Main, the key Main-Bar12 gives 12 and Main-Bar1x gives -1.
    int index = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
        if (digits[i] < L'0' || digits[i] > L'9') return -1;
        index = index * 10 + (digits[i] - L'0');
    }
    return index;
}

// Runs change inside a transaction on key: stored when it answers true,
// undone when it answers false. One that found it would store what is
// stored already (*storesNothing, when given) is undone too, as done: the
// layer then sees no commit at all.
template <class F>
bool InOneTransaction(HKEY key, F&& change, const bool* storesNothing = nullptr) {
    HREGTXN txn = nullptr;
    if (NPlat::RegBeginTransaction(key, &txn) != ERROR_SUCCESS) return false;
    if (!change()) {
        NPlat::RegRollbackTransaction(txn);
        return false;
    }
    // The flag is read after change has run, since change is what sets it.
    if (storesNothing && *storesNothing) return NPlat::RegRollbackTransaction(txn) == ERROR_SUCCESS;
    return NPlat::RegCommitTransaction(txn) == ERROR_SUCCESS;
}

// The values of a key, name by name: their types and bytes.
using CStoredValues = std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>>;

// One value's type and bytes.
bool ReadValue(HKEY key, const CString& name, DWORD* type, std::vector<BYTE>* data) {
    DWORD size = 0;
    if (NPlat::RegQueryValueEx(key, name, type, nullptr, &size) != ERROR_SUCCESS) return false;
    data->assign(size, 0);
    return !size || NPlat::RegQueryValueEx(key, name, type, data->data(), &size) == ERROR_SUCCESS;
}

bool ReadValues(HKEY key, CStoredValues* values) {
    std::vector<CString> names;
    if (NPlat::RegEnumValues(key, &names) != ERROR_SUCCESS) return false;
    for (const CString& name : names) {
        auto& value = (*values)[name.Str()];
        if (!ReadValue(key, name, &value.first, &value.second)) return false;
    }
    return true;
}

// Copies the values first, then each sub-key by calling itself. What the target has and the source
// lacks stays there, and a failure leaves a partial copy, so callers run it in a transaction and
// delete the target first when they need an exact copy.
bool CopyTree(HKEY from, HKEY to) {
    std::vector<CString> values;
    if (NPlat::RegEnumValues(from, &values) != ERROR_SUCCESS) return false;
    for (const CString& value : values) {
        DWORD type = 0;
        std::vector<BYTE> data;
        if (!ReadValue(from, value, &type, &data) ||
            NPlat::RegSetValueEx(to, value, type, data.data(), static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
            return false;
    }
    std::vector<CString> keys;
    if (NPlat::RegEnumKeys(from, &keys) != ERROR_SUCCESS) return false;
    for (const CString& name : keys) {
        CKeyHolder source, target;
        if (NPlat::RegOpenKeyEx(from, name, KEY_READ, source.Out()) != ERROR_SUCCESS ||
            NPlat::RegCreateKeyEx(to, name, KEY_ALL_ACCESS, target.Out()) != ERROR_SUCCESS || !CopyTree(source, target))
            return false;
    }
    return true;
}

} // namespace

BOOL SECDockState::SaveState(HKEY parent, const CString& name) const {
    // Whether every key and value of the save was there already as it
    // writes them: a frame closed as it was opened then leaves the layer as
    // it was, without a commit (which would also spare the layer's readers
    // nothing of what they found before).
    bool unchanged = true;
    const auto write = [&] {
        const int count = static_cast<int>(m_arrBarInfo.size());
        for (int i = 0; i < count; ++i) {
            CKeyHolder key;
            DWORD disposition = 0;
            if (NPlat::RegCreateKeyEx(parent, BarKeyName(name, i), KEY_ALL_ACCESS, key.Out(), &disposition) !=
                ERROR_SUCCESS)
                return false;
            // A bar key of an earlier save keeps no values this one does not write.
            CStoredValues before, after;
            // The old values have to be read before they are deleted, or there would be nothing to
            // compare the new ones with.
            if (!ReadValues(key, &before)) return false;
            for (const auto& value : before)
                if (NPlat::RegDeleteValue(key, value.first.c_str()) != ERROR_SUCCESS) return false;
            if (!WriteBar(key, m_arrBarInfo[static_cast<std::size_t>(i)]) || !ReadValues(key, &after)) return false;
            // One new key or one differing value makes the whole save count as changed. Comparing
            // the key's contents before and after also covers entries the extra state writes,
            // whose names are not known here.
            unchanged = unchanged && disposition == REG_OPENED_EXISTING_KEY && before == after;
        }
        CKeyHolder summary;
        DWORD disposition = 0;
        if (NPlat::RegCreateKeyEx(parent, SummaryName(name), KEY_ALL_ACCESS, summary.Out(), &disposition) !=
            ERROR_SUCCESS)
            return false;
        // The old count has to be read before it is written over. A count is never -1, so a
        // missing entry counts as a change.
        unchanged = unchanged && disposition == REG_OPENED_EXISTING_KEY && GetProfileInt(summary, L"Bars", -1) == count;
        if (!WriteProfileInt(summary, L"Bars", count)) return false;
        std::vector<CString> keys;
        if (NPlat::RegEnumKeys(parent, &keys) != ERROR_SUCCESS) return false;
        // Other keys give -1, which is below any count, even 0, and are left alone. When three
        // bars shrink to one, Bar1 and Bar2 go. A key that cannot be deleted does not fail the
        // save, since LoadState stops at the count.
        for (const CString& key : keys)
            if (BarKeyIndex(key, name) >= count && NPlat::RegDeleteKey(parent, key) == ERROR_SUCCESS) unchanged = false;
        return true;
    };
    // The bars are stored together or not at all: a crash or a failed write
    // half-way keeps the state saved before.
    return InOneTransaction(parent, write, &unchanged) ? TRUE : FALSE;
}

BOOL SECDockState::LoadState(HKEY parent, const CString& name) {
    CKeyHolder summary;
    if (NPlat::RegOpenKeyEx(parent, SummaryName(name), KEY_READ, summary.Out()) != ERROR_SUCCESS) return FALSE;
    // A count beyond the keys there are is not believed.
    std::vector<CString> keys;
    if (NPlat::RegEnumKeys(parent, &keys) != ERROR_SUCCESS) return FALSE;
    // The keys include the summary and those of other states, so their number is just an upper
    // bound. With a negative count the loop does not run, and the load succeeds with no records.
    const int count = std::min(GetProfileInt(summary, L"Bars", 0), static_cast<int>(keys.size()));
    std::vector<SECControlBarInfo> loaded;
    for (int i = 0; i < count; ++i) {
        CKeyHolder key;
        if (NPlat::RegOpenKeyEx(parent, BarKeyName(name, i), KEY_READ, key.Out()) != ERROR_SUCCESS) continue;
        SECControlBarInfo info;
        if (!ReadBar(key, &info, m_fnCreateInfoEx)) continue;
        bool seen = false;
        // Of bars with the same id the first is kept, because Find goes by id and would never
        // reach the second.
        for (const SECControlBarInfo& other : loaded) seen = seen || other.m_nBarID == info.m_nBarID;
        if (!seen) loaded.push_back(std::move(info));
    }
    m_arrBarInfo = std::move(loaded);
    return TRUE;
}

bool SECDockState::IsStored(HKEY parent, const CString& name) {
    CKeyHolder summary;
    return NPlat::RegOpenKeyEx(parent, SummaryName(name), KEY_READ, summary.Out()) == ERROR_SUCCESS;
}

// The pointer goes stale when m_arrBarInfo grows, is cleared or is loaded again.
SECControlBarInfo* SECDockState::Find(UINT barId) {
    for (SECControlBarInfo& info : m_arrBarInfo)
        if (info.m_nBarID == barId) return &info;
    return nullptr;
}

const SECControlBarInfo* SECDockState::Find(UINT barId) const { return const_cast<SECDockState*>(this)->Find(barId); }

bool NUi::CopyDockStatesWhenEmpty(HKEY machine, HKEY user, const CString& name) {
    {
        // name serves this test alone: the copy takes the whole of machine into user itself. The
        // block closes the key before the transaction begins.
        CKeyHolder existing;
        std::vector<CString> keys;
        if (NPlat::RegOpenKeyEx(user, name, KEY_READ, existing.Out()) == ERROR_SUCCESS &&
            NPlat::RegEnumKeys(existing, &keys) == ERROR_SUCCESS && !keys.empty())
            return false;
    }
    // A copy cut short would count as the user's own states from then on.
    return InOneTransaction(user, [&] { return CopyTree(machine, user); });
}

bool NUi::ReplaceDockStates(HKEY from, HKEY to, const CString& name) {
    CKeyHolder source;
    // The source is opened before anything below to is touched, so a missing source costs the
    // target nothing.
    if (NPlat::RegOpenKeyEx(from, name, KEY_READ, source.Out()) != ERROR_SUCCESS) return false;
    return InOneTransaction(to, [&] {
        bool exists = false;
        {
            CKeyHolder old;
            exists = NPlat::RegOpenKeyEx(to, name, KEY_READ, old.Out()) == ERROR_SUCCESS;
        }
        // CopyTree removes nothing, so the old tree has to go first; if the copy then fails, the
        // transaction brings it back.
        if (exists && NPlat::RegDeleteTree(to, name) != ERROR_SUCCESS) return false;
        CKeyHolder target;
        return NPlat::RegCreateKeyEx(to, name, KEY_ALL_ACCESS, target.Out()) == ERROR_SUCCESS &&
               CopyTree(source, target);
    });
}
