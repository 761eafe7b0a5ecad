/*
 * Manages numbered item keys that live in a user layer and a machine-wide layer under one parent.
 * The parent keeps a counter for new user items and a list of deleted system items, both restored
 * by SetKey and written back together by SaveToRegistry. Opening an item with create set may draw
 * a number from that counter, and the number becomes part of the key's name. Names are built by
 * GetKeyName and taken apart by ParseKeyName, so the two must agree on the format.
 */
#include "basecraft/keyenum.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeytransaction.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <set>

namespace {

// The name parts are in lower case because ParseKeyName lower-cases a name before looking for
// them.
const wchar_t kPrefix[] = L"enum_";
const wchar_t kUserPostfix[] = L"_user_";
const wchar_t kSystemPostfix[] = L"_";
const wchar_t kFreeUIDTag[] = L"FreeSubKeyUID_user_";
const wchar_t kOldFreeUIDsTag[] = L"FreeSubKeyUIDs_user_";
const wchar_t kDeletedTag[] = L"DeletedSystemSubKeys";

CString Hex(unsigned long value) { return FormatString(L"%lx", value); }

// Returns false in every case, so that a caller can log and fail in one return statement.
bool Refuse(const CString& lowerName, const CString& reason) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10590,
                        NGEventLog::CMessage(L"Invalid enumeration key name: %1. Reason: %2.") << lowerName << reason);
    return false;
}

bool Contains(const RG<CString>& list, const CString& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

// ---- names -------------------------------------------------------------------------

bool CGKeyEnumParent::ParseKeyName(const CString& name, bool* isUser, unsigned long* uid, CString* optionalText) {
    // The whole name is lowered, so the text handed back is in lower case too:
    // Enum_0x10000003_user_Foo gives a user item, UID 0x10000003 and the text foo. The out-values
    // are written after the last check, so a refused name leaves them untouched.
    CString lower = name;
    lower.MakeLower();
    const int prefixLength = static_cast<int>(std::wcslen(kPrefix));
    if (lower.Left(prefixLength) != kPrefix)
        return Refuse(lower, CString(L"Could not locate prefix ") + kPrefix + L".");
    const CString rest = lower.Mid(prefixLength);

    bool user = true;
    // The user postfix has to be tried first: it begins with the underscore that is the system
    // postfix, so the other order would take user names for system names.
    int postfix = rest.Find(kUserPostfix);
    int postfixLength = static_cast<int>(std::wcslen(kUserPostfix));
    if (postfix < 0) {
        user = false;
        postfix = rest.Find(kSystemPostfix);
        postfixLength = 1;
    }
    if (postfix < 0)
        return Refuse(lower, CString(L"Could not locate user postfix ") + kUserPostfix + L" or system postfix " +
                                 kSystemPostfix + L".");

    // The UID text: hexadecimal after "0x", else decimal, as a signed 32-bit number.
    const CString uidText = rest.Left(postfix);
    const bool hex = uidText.Left(2) == L"0x";
    wchar_t* end = nullptr;
    const long long parsed = std::wcstoll(uidText.GetString(), &end, hex ? 16 : 10);
    if (!end || *end != L'\0') return Refuse(lower, L"Invalid UID " + uidText + L".");
    // Numbers outside the signed 32-bit range are pulled to its ends: 0xFFFFFFFF becomes
    // 0x7FFFFFFF.
    const auto value = static_cast<std::int32_t>(std::clamp<long long>(parsed, INT32_MIN, INT32_MAX));
    const unsigned long number = static_cast<std::uint32_t>(value);
    // The same range as m_lowestUID to m_highestUID in CGKeyEnumParent; change them together, or
    // numbers handed out there would be refused here. System UIDs are not limited to it.
    if (user && (number < 0x10000000ul || number > 0x1FFFFFFFul))
        return Refuse(lower, L"UID0x" + Hex(number) + L" is out of range.");

    if (isUser) *isUser = user;
    if (uid) *uid = number;
    if (optionalText) *optionalText = rest.Mid(postfix + postfixLength);
    return true;
}

// GetKeyName(true, 0x10000000, "Foo") gives enum_0x10000000_user_Foo.
CString CGKeyEnum::GetKeyName(bool isUser, unsigned long uid, const CString& optionalText) {
    return CString(kPrefix) + L"0x" + Hex(uid) + (isUser ? kUserPostfix : kSystemPostfix) + optionalText;
}

// ---- the parent ------------------------------------------------------------------------

bool CGKeyEnumParent::SetKey(const CGKey& key, const CString& subKey) {
    if (subKey.IsEmpty())
        m_key = key;
    else if (!m_key.Open(key, subKey, true))
        return false;
    return RestoreFromRegistry();
}

// Collects the user's names, adds machine names whose UID is not among them, then filters the
// result. A false result can still come with a filled list, for instance when one name did not
// parse.
bool CGKeyEnumParent::EnumSubKeys(RG<CString>* names, bool withMachineLayer, bool enumNamesOnly) const {
    bool ok = m_key.EnumSubKeys(names, false);
    if (withMachineLayer) {
        std::set<unsigned long> uids;
        for (const CString& name : *names) {
            unsigned long uid = 0;
            if (ParseKeyName(name, nullptr, &uid, nullptr))
                uids.insert(uid);
            else
                ok = false;
        }
        RG<CString> machine;
        if (!m_key.EnumSubKeys(&machine, true)) ok = false;
        // Layers are matched by UID and not by name, so a user's copy hides the machine item even
        // if their texts differ.
        for (const CString& name : machine) {
            unsigned long uid = 0;
            if (!ParseKeyName(name, nullptr, &uid, nullptr))
                ok = false;
            else if (!uids.count(uid))
                names->Add(name);
        }
    }

    // A working copy, because each entry is struck off once it has hidden a name; the member list
    // must stay whole.
    RG<CString> deleted(m_rgstrDeletedSystemSubKeys);
    auto& list = names->Vector();
    // Erasing yields the next position, so the iterator advances by hand only when the name is
    // kept.
    for (auto it = list.begin(); it != list.end();) {
        if (enumNamesOnly) {
            it->MakeLower();
            if (it->Left(static_cast<int>(std::wcslen(kPrefix))) != kPrefix) {
                it = list.erase(it);
                continue;
            }
        }
        if (auto hit = std::find(deleted.begin(), deleted.end(), *it); hit != deleted.end()) {
            deleted.Vector().erase(hit);
            it = list.erase(it);
            continue;
        }
        ++it;
    }
    return ok;
}

bool CGKeyEnumParent::EnumDeletedSystemKeys(RG<CString>* names) const {
    names->Copy(m_rgstrDeletedSystemSubKeys);
    return true;
}

bool CGKeyEnumParent::DeleteSubKey(const CString& name, bool isEnumName) {
    if (!isEnumName) return m_key.DeleteSubKey(name, false);
    bool user = false;
    if (!ParseKeyName(name, &user, nullptr, nullptr)) return false;
    // The user's copy goes and a system item is remembered as deleted in
    // one step: between the two its machine copy would show again. When the
    // step is not stored, the list in memory stays the stored one.
    CGKeyTransaction txn(m_key);
    // Without an active transaction nothing is touched and End is told of the failure.
    bool ok = txn.IsActive();
    RG<CString> userItems;
    // A system item may exist in the machine layer alone; then there is no user copy to delete and
    // remembering it is enough.
    if (ok && m_key.EnumSubKeys(&userItems, false) &&
        std::any_of(userItems.begin(), userItems.end(), [&](const CString& n) { return n.CompareNoCase(name) == 0; }))
        ok = m_key.DeleteSubKey(name, true);
    // Taken before the list grows, so that a failed step can put it back.
    const RG<CString> before = m_rgstrDeletedSystemSubKeys;
    if (ok && !user && !Contains(m_rgstrDeletedSystemSubKeys, name)) {
        m_rgstrDeletedSystemSubKeys.Add(name);
        ok = SaveToRegistry();
    }
    if (txn.End(ok)) return true;
    m_rgstrDeletedSystemSubKeys = before;
    return false;
}

// ---- UIDs ---------------------------------------------------------------------------------

bool CGKeyEnumParent::BindUID(unsigned long* uid) {
    // The last number, 0x1FFFFFFF, is still handed out and moves the counter to 0x20000000; from
    // then on this test refuses.
    if (!UIDIsValid(m_nextFreeUID)) return false;
    const unsigned long bound = m_nextFreeUID;
    ++m_nextFreeUID;
    // A UID whose use is not recorded would be handed out again after a restart.
    if (!SaveToRegistry()) {
        m_nextFreeUID = bound;
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10589,
                            NGEventLog::CMessage(L"key %1: free enumeration UID could not be saved")
                                << m_key.GetName(false));
        return false;
    }
    *uid = bound;
    return true;
}

bool CGKeyEnumParent::SaveFreeUIDToRegistry() {
    // The value past the range is kept too: it records that the range is used up.
    if (!UIDIsValid(m_nextFreeUID) && !IsExhausted(m_nextFreeUID)) return false;
    // The largest value let through is 0x20000000, which fits a signed int.
    return m_key.SetTagInt(kFreeUIDTag, static_cast<int>(m_nextFreeUID), false);
}

bool CGKeyEnumParent::SaveToRegistry() {
    // Two separate statements, so the deleted list is written even when the counter could not be.
    const bool counter = SaveFreeUIDToRegistry();
    const bool deleted = m_key.SetTagRGCString(kDeletedTag, m_rgstrDeletedSystemSubKeys, false);
    return counter && deleted;
}

// Takes the counter from its own tag, else from the older list tag, else starts at the lowest UID.
// m_nextFreeUID is assigned last, so a failure leaves the previous counter in place.
bool CGKeyEnumParent::RestoreFreeUIDFromRegistry() {
    unsigned long value = 0;
    if (m_key.ExistsTag(kFreeUIDTag)) {
        DWORD stored = 0;
        if (!m_key.GetTagDWORD(&stored, kFreeUIDTag)) return false;
        // A stored counter below the range is raised to its start; one beyond 0x20000000 fails the
        // check at the end.
        value = std::max<unsigned long>(stored, m_lowestUID);
    } else {
        if (m_key.ExistsTag(kOldFreeUIDsTag)) {
            RG<CString> old;
            if (!m_key.GetTagRGCString(&old, kOldFreeUIDsTag) || old.IsEmpty()) return false;
            unsigned int last = 0;
            std::swscanf(old[old.GetUpperBound()].GetString(), L"%ux", &last);
            value = last;
            m_key.DeleteTag(kOldFreeUIDsTag);
        } else {
            value = m_lowestUID;
        }
        // Without a user key the counter stays in memory until SaveToRegistry writes it.
        if (m_key.ExistsUserKey() && !m_key.SetTagInt(kFreeUIDTag, static_cast<int>(value), false)) return false;
    }
    if (!UIDIsValid(value) && !IsExhausted(value)) return false;
    m_nextFreeUID = value;
    return true;
}

bool CGKeyEnumParent::RestoreFromRegistry() {
    const bool counter = RestoreFreeUIDFromRegistry();
    // The tag may well be absent: SaveToRegistry first writes it when a UID is bound or a system
    // item is deleted.
    if (m_key.ExistsTag(kDeletedTag)) return m_key.GetTagRGCString(&m_rgstrDeletedSystemSubKeys, kDeletedTag);
    return counter;
}

// ---- one item ----------------------------------------------------------------------------------

bool CGKeyEnum::Open(CGKeyEnumParent* parent, const CString& name, bool create) {
    if (!create) {
        m_strEnumName = name;
        return m_key.Open(parent->GetKey(), name, false);
    }
    if (m_key.OpenIfExists(parent->GetKey(), name)) {
        m_strEnumName = name;
        return true;
    }
    unsigned long uid = 0;
    if (!parent->BindUID(&uid)) {
        // A counter that could not be saved has been logged by BindUID.
        if (!parent->UIDIsValid(parent->m_nextFreeUID) && NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10589,
                            NGEventLog::CMessage(L"key %1: enumeration limit reached")
                                << parent->GetKey().GetName(false));
        return false;
    }
    m_strEnumName = GetKeyName(true, uid, name);
    // The UID is already spent here; if the key cannot be created, the number is skipped and not
    // handed out again.
    return m_key.Open(parent->GetKey(), m_strEnumName, true);
}

bool CGKeyEnum::IsEnabled(bool* enabled) const {
    // An unreadable key leaves the caller's value untouched.
    if (!m_key.IsReadable()) return false;
    bool value = true;
    // An item without the setting counts as enabled; assigning again keeps that true whatever the
    // failed read left in value.
    if (!m_key.GetTagBool(&value, L"Enabled")) value = true;
    *enabled = value;
    return true;
}

bool CGKeyEnum::Enable(bool enable) { return m_key.SetTagBool(L"Enabled", enable, true); }

bool CGKeyEnum::GetIndex(int* index) const { return m_key.GetTagInt(index, L"Index"); }

bool CGKeyEnum::SetIndex(int index) { return m_key.SetTagInt(L"Index", index, true); }

bool CGKeyEnum::IsUserKey() const {
    bool user = false;
    // A name that does not parse also gives false, and is logged.
    return CGKeyEnumParent::ParseKeyName(m_strEnumName, &user, nullptr, nullptr) && user;
}

bool CGKeyEnum::UpdateOptionalText(const CString& text) {
    bool user = false;
    unsigned long uid = 0;
    if (!CGKeyEnumParent::ParseKeyName(m_strEnumName, &user, &uid, nullptr)) return false;
    // Kind and UID carry over, but the UID is rewritten in hexadecimal: enum_16_old with the text
    // new becomes enum_0x10_new.
    m_strEnumName = GetKeyName(user, uid, text);
    return !m_strEnumName.IsEmpty();
}
