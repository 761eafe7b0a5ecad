/*
 * Reads a set of hanging protocols from the registry, sorts it by priority and stores edits to it.
 * RestoreHPs opens one sub-key for each protocol and passes it to the object, which then reads
 * itself. SaveHPChanges applies removals, additions and changes to the store and to the set in
 * memory side by side, within one key transaction. It finds protocols by name, so names must be
 * unique within a set.
 */
#include "layoutrules/hpsets.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkeytransaction.h"

#include <algorithm>
#include <string>

namespace NHPSets {

CString ConfigText(const CCtlMonitorConfig& config) {
    return L" " + CString(std::to_wstring(config.m_rows)) + L"x" + CString(std::to_wstring(config.m_columns));
}

namespace {

// Protocols with equal priority are logged and end up in no particular order, since std::sort is
// not stable.
bool ComparePriority(const CVHangingProtocol* a, const CVHangingProtocol* b) {
    if (a->GetPriority() == b->GetPriority())
        NGEventLog::LogIf(NGEventLog::Error, 10705, [&] {
            return NGEventLog::CMessage(L"Hanging protocol '%1' and '%2' have the same priority")
                   << a->ToString() << b->ToString();
        });
    return a->GetPriority() < b->GetPriority();
}

} // namespace

void SortByPriority(RGQ<CVHangingProtocol>& set) {
    std::sort(set.Items().begin(), set.Items().end(),
              [](const auto& a, const auto& b) { return ComparePriority(a.get(), b.get()); });
}

bool RestoreHPs(CGKeyEnumParent& parent, RGQ<CVHangingProtocol>& set, bool isDefault, const CCtlMonitorConfig& config,
                bool mergeMachineLayer) {
    RG<CString> names;
    if (!parent.EnumSubKeys(&names, mergeMachineLayer, true)) return false;
    bool ok = true;
    for (const CString& name : names) {
        auto key = std::make_unique<CGKeyEnum>();
        if (!key->Open(&parent, name, false)) {
            NGEventLog::LogIf(NGEventLog::Error, 10712,
                              [&] { return NGEventLog::CMessage(L"Opening hanging protocol key %1 failed.") << name; });
            ok = false;
            continue;
        }
        auto hp = std::make_unique<CVHangingProtocol>(key.release(), config, isDefault, true);
        CString error;
        // The index is -1 because the protocol is not in the set yet; of two with clashing names,
        // the one enumerated first stays. The error text goes unused, but a non-null pointer makes
        // Check log an incorrect definition.
        if (hp->Check(set, -1, &error)) {
            set.Add(std::move(hp));
            continue;
        }
        NGEventLog::LogIf(NGEventLog::Error, 10711, [&] {
            return NGEventLog::CMessage(L"Restoring hanging protocol %1 failed.") << hp->GetName();
        });
        ok = false;
    }
    SortByPriority(set);
    return ok;
}

int FindHP(const RGQ<CVHangingProtocol>& set, const CVHangingProtocol& hp) {
    for (int i = 0; i < set.GetSize(); ++i)
        if (*set[i] == hp) return i;
    return -1;
}

bool SaveHPChanges(RGQ<CVHangingProtocol>& added, RGQ<CVHangingProtocol>& changed, RG<CVHangingProtocol*>& removed,
                   CGKeyEnumParent& parent, RGQ<CVHangingProtocol>& set) {
    if (added.IsEmpty() && changed.IsEmpty() && removed.IsEmpty()) return true;
    // The changes are stored all together or not at all: a crash or a failed
    // write half-way keeps the set stored before. A change the set has no
    // protocol for fails the save without holding up the others.
    CGKey parentKey(parent.GetKey());
    CGKeyTransaction txn(parentKey);
    if (!txn.IsActive()) return false;
    // The flag written decides how the transaction ends, ok only affects the result. If one
    // changed protocol has no match but all writes succeed, the others are stored and the call
    // still returns false.
    bool ok = true;
    bool written = true;
    auto& items = set.Items();
    // Removals come first, so that an added protocol can take over the name and sub-key of a
    // removed one.
    for (CVHangingProtocol* r : removed) {
        const int i = FindHP(set, *r);
        if (i < 0) {
            ok = false;
            continue;
        }
        CString name;
        if (set[i]->GetKeyName(&name, true))
            written = parent.DeleteSubKey(name, true) && written;
        else
            ok = false;
        items.erase(items.begin() + i);
    }
    for (auto& hp : added.Items()) {
        auto* key = new CGKeyEnum;
        if (key->Open(&parent, hp->GetName(true), true)) {
            // SaveToRegistry takes the key even when it fails, so only a key that did not open is
            // deleted here.
            written = hp->SaveToRegistry(key) && written;
        } else {
            delete key;
            written = false;
        }
        set.Add(std::move(hp));
    }
    added.RemoveAll();
    for (auto& c : changed.Items()) {
        const int i = FindHP(set, *c);
        if (i < 0) {
            // An edit to a protocol that was also removed is dropped without counting as an error.
            // Addresses are compared, so both lists must refer to the same object.
            const bool alsoRemoved = std::find(removed.begin(), removed.end(), c.get()) != removed.end();
            ok = ok && alsoRemoved;
            c.reset();
            continue;
        }
        // A change that cannot be written must not pass for saved.
        written = c->SaveToRegistry(items[static_cast<std::size_t>(i)]->ReleaseKey()) && written;
        // The replaced object has already given up its key, so destroying it leaves the key with
        // the new one.
        items[static_cast<std::size_t>(i)] = std::move(c);
    }
    changed.RemoveAll();
    removed.RemoveAll();
    SortByPriority(set);
    // End stands first so that it runs even when ok is false.
    return txn.End(written) && ok;
}

} // namespace NHPSets
