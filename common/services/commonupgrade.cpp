/*
 * Moves settings from a module's user key to places directly under the user layer, rewrites
 * accelerator entries to new command numbers and lets user views take over the standard views they
 * share a description with. UpgradeRegistry drives the steps, for the user's hive and the
 * machine's hive separately. The moves pair writing and removing in one registry transaction where
 * the layer takes one, and a source that does not exist counts as done. Key objects passed in
 * mostly serve as carriers of a path; the helpers open that path again in the hive asked for.
 */
#include "common/services/commonupgrade.h"

#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/keyenum.h"
#include "common/services/commonlogtext.h"

#include <cstdint>
#include <cwctype>
#include <string>

namespace NLVCommonUpgrade {

namespace {

constexpr const wchar_t* kAcceleratorKeys = L"AcceleratorKeys";

// Opens the path in the root's own hive. A per-user key reads through to
// the machine key at the same path; that copy is the machine step's to
// move, so under the user's root only a key of the user's own counts.
bool CuOpenInHive(HKEY root, const CString& path, bool create, CGKey* key) {
    // Without create a missing key answers false, which the move functions read as nothing to do.
    // With create it is made, so a false answer there is a real failure.
    CGKey rootKey;
    if (!rootKey.OpenRemote(root, CString())) return false;
    const bool opened = create ? key->Open(rootKey, path, true) : key->OpenIfExists(rootKey, path);
    return opened && (root != HKEY_CURRENT_USER || key->ExistsUserKey());
}

// A value of the key's own hive: a per-user key that has its user copy
// looks only there.
bool CuHasOwnValue(const CGKey& key, const wchar_t* name) { return key.ExistsTag(name); }

// One number as a C library scan of "%d" takes it: blanks, a sign, digits.
bool CuScanNumber(const CString& text, int* at, long long* value) {
    // Position and value are written back only on success. From position 0, " -12,65" gives -12
    // and leaves the position at 4, on the comma.
    const int length = text.GetLength();
    int i = *at;
    while (i < length && std::iswspace(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    const int digits = i;
    long long n = 0;
    // Digits beyond 2^40 are still consumed but no longer added, so a very long number cannot
    // overflow and the position still ends behind its last digit.
    for (; i < length && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (n < (1LL << 40)) n = n * 10 + (text[i] - L'0');
    if (i == digits) return false;
    *value = negative ? -n : n;
    *at = i;
    return true;
}

// The three numbers of an entry and where the third ended; false with fewer.
bool CuParseAccelerator(const CString& entry, long long numbers[3], int* end) {
    int at = 0;
    for (int n = 0; n < 3; ++n) {
        if (n > 0) {
            // The comma must follow the number directly, while blanks may precede the next number:
            // "1, 65,100" is accepted and "1 ,65,100" is not.
            if (at >= entry.GetLength() || entry[at] != L',') return false;
            ++at;
        }
        if (!CuScanNumber(entry, &at, &numbers[n])) return false;
    }
    *end = at;
    return true;
}

CString CuNumber(unsigned long long n) { return CString(std::to_wstring(n).c_str()); }

// Runs change in one transaction on the root's layer: stored whole when it
// answers true, undone when it answers false. A layer that cannot take one
// takes no write either: the step then fails and says so itself.
template <class F>
bool CuInOneStep(HKEY root, F&& change) {
    CGKey rootKey;
    if (!rootKey.OpenRemote(root, CString())) return change();
    CGKeyTransaction txn(rootKey);
    if (!txn.IsActive()) return change();
    // The change runs first, as the argument, and its answer then decides whether End keeps or
    // undoes the writes.
    return txn.End(change());
}

CString CuDisplayName(HKEY root, const CString& path) {
    CString name;
    if (root == HKEY_CURRENT_USER) name = L"HKEY_CURRENT_USER\\";
    else if (root == HKEY_LOCAL_MACHINE) name = L"HKEY_LOCAL_MACHINE\\";
    return name + path;
}

} // namespace

CString KeyDisplayName(HKEY root, const CGKey& key) { return CuDisplayName(root, key.GetName()); }

namespace {
bool CuMoveOpenedKey(HKEY root, const CGKey& source, const CGKey* target, CGKey* opened);
} // namespace

bool MoveKey(HKEY root, const CGKey& source, const CGKey* target) {
    CGKey from;
    // True for a missing source lets a later start repeat the upgrade after the key has gone. A
    // null target turns the move into a plain deletion.
    if (!CuOpenInHive(root, source.GetName(), false, &from)) return true;
    // The copy appears and the source goes in one step.
    return CuInOneStep(root, [&] { return CuMoveOpenedKey(root, source, target, &from); });
}

namespace {

bool CuMoveOpenedKey(HKEY root, const CGKey& source, const CGKey* target, CGKey* opened) {
    CGKey& from = *opened;
    if (target) {
        CGKey to;
        if (!CuOpenInHive(root, target->GetName(), true, &to)) {
            NLVCommonLog::LogIf(NGEventLog::Error, 31303, [&](auto& m) { m << KeyDisplayName(root, *target); });
            return false;
        }
        if (!from.CopyTo(&to, true)) {
            NLVCommonLog::LogIf(NGEventLog::Error, 31304, [&](auto& m) {
                m << KeyDisplayName(root, source) << KeyDisplayName(root, *target);
            });
            return false;
        }
    }

    // "A\B\C" splits into parent "A\B" and component "C"; a path without a backslash has the
    // hive's root as its parent.
    const CString path = source.GetName();
    const int slash = path.ReverseFind(L'\\');
    const CString parentPath = slash < 0 ? CString() : path.Left(slash);
    const CString component = slash < 0 ? path : path.Mid(slash + 1);
    // This closes the caller's key object too, since from is a reference to it; the key is then
    // removed through its parent.
    from.Close();
    CGKey parent;
    if (!CuOpenInHive(root, parentPath, false, &parent)) {
        NLVCommonLog::LogIf(NGEventLog::Error, 31305, [&](auto& m) { m << CuDisplayName(root, parentPath); });
        return false;
    }
    if (!parent.DeleteSubKey(component, true)) {
        NLVCommonLog::LogIf(NGEventLog::Error, 31306,
                            [&](auto& m) { m << CuDisplayName(root, parentPath) << component; });
        return false;
    }
    return true;
}

} // namespace

bool MoveMultiString(HKEY root, const CGKey& source, const CGKey& target, const wchar_t* valueName) {
    CGKey from;
    if (!CuOpenInHive(root, source.GetName(), false, &from)) return true;
    // The value appears in the target and leaves the source in one step.
    return CuInOneStep(root, [&] {
        CGKey to;
        if (!CuOpenInHive(root, target.GetName(), true, &to)) {
            NLVCommonLog::LogIf(NGEventLog::Error, 31307, [&](auto& m) { m << KeyDisplayName(root, target); });
            return false;
        }
        RG<CString> values;
        // The own-value test keeps a machine value, which a user key would read through to, from
        // being copied into the user's hive. The target key has been opened with create by now, so
        // it exists even when there is no value to move.
        if (!CuHasOwnValue(from, valueName) || !from.GetTagRGCString(&values, valueName)) return true;
        if (!to.SetTagRGCString(valueName, values)) {
            NLVCommonLog::LogIf(NGEventLog::Error, 31308,
                                [&](auto& m) { m << KeyDisplayName(root, target) << valueName; });
            return false;
        }
        // Deleted only after the target has taken the list, so a failed write leaves the source
        // value where it was.
        if (!from.DeleteTag(valueName)) {
            NLVCommonLog::LogIf(NGEventLog::Error, 31309,
                                [&](auto& m) { m << KeyDisplayName(root, source) << valueName; });
            return false;
        }
        return true;
    });
}

bool MigrateAcceleratorKeys(HKEY root, const CGKey& key) {
    CGKey open;
    if (!CuOpenInHive(root, key.GetName(), true, &open)) {
        NLVCommonLog::LogIf(NGEventLog::Error, 31301, [&](auto& m) { m << KeyDisplayName(root, key); });
        return false;
    }
    RG<CString> entries;
    if (!CuHasOwnValue(open, kAcceleratorKeys) || !open.GetTagRGCString(&entries, kAcceleratorKeys)) return true;
    RG<CString> converted;
    // When no entry could be converted the stored value stays as it is, and that is not treated as
    // a failure.
    if (ConvertAcceleratorKeys(entries, &converted) && !open.SetTagRGCString(kAcceleratorKeys, converted)) {
        NLVCommonLog::LogIf(NGEventLog::Error, 31302,
                            [&](auto& m) { m << KeyDisplayName(root, key) << kAcceleratorKeys; });
        return false;
    }
    return true;
}

bool ConvertAcceleratorKeys(const RG<CString>& entries, RG<CString>* converted) {
    // Clearing comes first, so converted must not be the same array as entries.
    converted->RemoveAll();
    NLVCommonLog::LogIf(NGEventLog::Information, 31298, [&](auto& m) { m << entries.GetSize(); });
    for (const CString& entry : entries) {
        long long numbers[3] = {};
        int end = 0;
        if (!CuParseAccelerator(entry, numbers, &end)) {
            NLVCommonLog::LogIf(NGEventLog::Error, 31299, [&](auto& m) { m << kAcceleratorKeys; });
            // An unreadable entry is dropped without failing the rest, so the result can be
            // shorter than the input but keeps its order.
            continue;
        }
        // The widths of an accelerator table entry.
        const auto virt = static_cast<std::uint8_t>(numbers[0]);
        const auto keyCode = static_cast<std::uint16_t>(numbers[1]);
        const auto command = static_cast<std::uint16_t>(numbers[2]);
        // "1,65,10920,Text" becomes "1,65,10754,Text". The casts above wrap larger numbers: 257 as
        // the first one is written as 1, and 76456 as the command is looked up as 10920.
        CString text = CuNumber(virt) + L"," + CuNumber(keyCode) + L"," + CuNumber(MapAcceleratorCommandId(command));
        // Text after a fourth comma position is kept verbatim. A lone trailing comma, or
        // characters that follow the third number without a comma, are left out.
        if (end + 1 < entry.GetLength() && entry[end] == L',') text += L"," + entry.Mid(end + 1);
        converted->Add(text);
    }
    NLVCommonLog::LogIf(NGEventLog::Information, 31300, [&](auto& m) { m << converted->GetSize(); });
    return converted->GetSize() > 0;
}

unsigned int MapAcceleratorCommandId(unsigned int id) {
    struct SRange {
        unsigned int first, last;
        long long shift;
    };
    static const SRange kShifted[] = {
        {10700, 10800, -58},  {18900, 18911, -855}, {30500, 30599, -88},
        {30619, 30630, -102}, {32400, 32599, -12615}, {32771, 32782, -21814},
    };
    static const unsigned int kSingle[][2] = {
        {10802, 10974}, {10920, 10754}, {10921, 10755}, {10922, 10756}, {10999, 19000}, {22833, 22757},
        {22855, 22759}, {30616, 30514}, {30631, 30525}, {30632, 30526}, {30633, 30527}, {30800, 30543},
        {30899, 30642}, {30900, 30643}, {30933, 30397}, {30934, 30398}, {30939, 30404}, {30940, 30405},
    };
    // Ranges and single numbers do not overlap, so the order of the two searches does not matter.
    // The first hit is final and its result is not mapped again: 10920 gives 10754, although that
    // lies in the first range, and 18900 gives 18045. The shifts are negative, hence the signed
    // arithmetic.
    for (const SRange& r : kShifted)
        if (id >= r.first && id <= r.last) return static_cast<unsigned int>(static_cast<long long>(id) + r.shift);
    for (const auto& pair : kSingle)
        if (id == pair[0]) return pair[1];
    return id;
}

bool UpgradeUserViews() {
    CGKey views;
    if (!views.OpenUser(L"Views", false)) return true;
    CGKeyEnumParent parent;
    RG<CString> names;
    if (!parent.SetKey(views, CString()) || !parent.EnumSubKeys(&names, true, false)) return true;

    const auto isUserView = [](const CString& name) { return name.Find(L"_user_") >= 0; };
    const auto description = [&](const CString& name, CGKey* key) {
        CString text;
        if (key->OpenIfExists(views, name)) key->GetTagCString(&text, L"Description");
        return text;
    };
    // The names were collected beforehand, so moving keys does not disturb the loop. A user view
    // such as "Chest_user_1" is matched to a standard view by description alone, ignoring case;
    // views without a description take no part.
    for (const CString& userName : names) {
        if (!isUserView(userName)) continue;
        CGKey userKey;
        const CString userDescription = description(userName, &userKey);
        if (userDescription.IsEmpty()) continue;
        for (const CString& standardName : names) {
            if (isUserView(standardName)) continue;
            CGKey standardKey;
            const CString standardDescription = description(standardName, &standardKey);
            if (standardDescription.IsEmpty() || standardDescription.CompareNoCase(userDescription) != 0) continue;
            // The key objects keep their paths; the user view's may be gone already.
            CGKey source;
            source.OpenUser(views, userName, false);
            // The user view's content goes onto the standard view's key, and its own key is
            // removed. A failure is logged and the loop goes on; the function's answer stays true.
            if (MoveKey(HKEY_CURRENT_USER, source, &standardKey))
                NLVCommonLog::LogIf(NGEventLog::Always, 31310, [&](auto& m) { m << userDescription; });
            else
                NLVCommonLog::LogIf(NGEventLog::Error, 31311, [&](auto& m) { m << userDescription; });
        }
    }
    return true;
}

bool UpgradeRegistry(const CGKey& moduleUserKey) {
    // The results of opening are not checked here because the moves use only the path, which is
    // also why one pair of keys serves both hives.
    const auto oldKey = [&](const CString& name) {
        CGKey key;
        key.OpenUser(moduleUserKey, name, false);
        return key;
    };
    const auto newKey = [](const CString& name) {
        CGKey key;
        key.OpenUser(name, false);
        return key;
    };
    bool ok = true;
    // The step has already run when its result arrives as the argument, so one failure does not
    // keep later steps from running, yet ok stays false from then on.
    const auto step = [&ok](bool result) { ok = result && ok; };

    for (const wchar_t* name : {L"Window Levels", L"Filters", L"SpecialCommands"}) {
        const CGKey from = oldKey(name);
        const CGKey to = newKey(name);
        // Filters stay where each user has them; only the machine's move.
        if (CString(name) != L"Filters") step(MoveKey(HKEY_CURRENT_USER, from, &to));
        step(MoveKey(HKEY_LOCAL_MACHINE, from, &to));
    }

    const CGKey from = oldKey(CString());
    const CGKey to = newKey(CString());
    // Accelerator entries are rewritten in place under the new key; unlike the zoom presets, they
    // are not fetched from the old one.
    step(MigrateAcceleratorKeys(HKEY_CURRENT_USER, to));
    step(MigrateAcceleratorKeys(HKEY_LOCAL_MACHINE, to));
    step(MoveMultiString(HKEY_CURRENT_USER, from, to, L"ZoomPresets"));
    step(MoveMultiString(HKEY_LOCAL_MACHINE, from, to, L"ZoomPresets"));
    step(UpgradeUserViews());
    return ok;
}

} // namespace NLVCommonUpgrade
