// Brings a module's protocol stores of one monitor configuration up to the
// current form once: an older default store is moved into the default set
// and both sets are written again in full.
#include "basecraft/eventlog.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/security.h"
#include "layoutrules/hpmgrimpl.h"
#include "layoutrules/hpsets.h"

namespace {

// Reads an older store; a missing sub-key gives nothing.
void ReadOlder(const CGKey& older, const wchar_t* name, const CCtlMonitorConfig& config, RGQ<CVHangingProtocol>* list,
               bool* ok) {
    CGKey key;
    if (!key.OpenIfExists(older, name)) return;
    CGKeyEnumParent parent;
    if (!parent.SetKey(older, name)) {
        *ok = false;
        return;
    }
    *ok = NHPSets::RestoreHPs(parent, *list, true, config, true) && *ok;
}

// Appends the protocols under their new names, priorities going on from `next`.
void AppendRenamed(RGQ<CVHangingProtocol>& from, const wchar_t* suffix, int* next, RGQ<CVHangingProtocol>* to) {
    for (auto& hp : from.Items()) {
        hp->SetPriority((*next)++);
        CString name = hp->GetName() + suffix;
        hp->ModifyName(name);
        while (!CVHangingProtocol::CheckName(*to, name, -1, nullptr)) {
            name += L"*";
            hp->ModifyName(name);
        }
        hp->MarkChanged(CVHangingProtocol::changeAll);
        to->Add(std::move(hp));
    }
    from.RemoveAll();
}

// Writes every protocol of the set again into its own sub-key.
bool Rewrite(CGKey& key, const CString& name, const CCtlMonitorConfig& config, bool isDefault) {
    CGKeyEnumParent parent;
    if (!parent.SetKey(key, name)) return false;
    RGQ<CVHangingProtocol> set, copies;
    bool ok = NHPSets::RestoreHPs(parent, set, isDefault, config, true);
    for (int i = 0; i < set.GetSize(); ++i) copies.Add(set[i]->Clone());
    RGQ<CVHangingProtocol> none;
    RG<CVHangingProtocol*> removed;
    return NHPSets::SaveHPChanges(none, copies, removed, parent, set) && ok;
}

} // namespace

void CUIHPMgrImpl::UpgradeRegistry(CGKey& key, const CCtlMonitorConfig& config, bool isViewing) {
    const CString t = NHPSets::ConfigText(config);
    const bool admin = CGSecurity::IsAdministratorUser(nullptr) != 0;
    const CString marker = CString(admin ? L"UpdatedByAdmin" : L"Updated") + L" " + t;
    const CString older = L"Default" + t, buttons = L"Buttons" + t, automated = L"Automated" + t;
    if (key.ExistsTag(marker)) return;
    // The upgrade is stored with its marker, whole, or not at all: one cut
    // short would move the older protocols a second time on the next try.
    CGKeyTransaction txn(key);
    if (!txn.IsActive()) return;

    CGKey d, b;
    const bool hasOlder = d.OpenIfExists(key, older);
    const bool olderIsUsers = hasOlder && d.ExistsUserKey();
    const bool hasButtons = b.OpenIfExists(key, buttons);
    bool ok = true;
    if (hasOlder && (olderIsUsers || !hasButtons)) {
        CGKeyEnumParent parent;
        ok = parent.SetKey(key, buttons);
        RGQ<CVHangingProtocol> viewing, single, multi, moved;
        ReadOlder(d, L"Viewing", config, &viewing, &ok);
        if (isViewing) {
            ReadOlder(d, L"SingleView", config, &single, &ok);
            ReadOlder(d, L"MultiView", config, &multi, &ok);
        }
        int next = viewing.GetSize();
        for (auto& hp : viewing.Items()) {
            hp->MarkChanged(CVHangingProtocol::changeAll);
            moved.Add(std::move(hp));
        }
        viewing.RemoveAll();
        AppendRenamed(single, L" (SV)", &next, &moved);
        AppendRenamed(multi, L" (MV)", &next, &moved);
        RGQ<CVHangingProtocol> none, set;
        RG<CVHangingProtocol*> removed;
        if (!NHPSets::SaveHPChanges(moved, none, removed, parent, set)) {
            NGEventLog::LogIf(NGEventLog::Error, 10713,
                              NGEventLog::CMessage(L"Upgrading default hanging protocols failed."));
            ok = false;
        }
        // The older store goes only once its protocols are safely moved;
        // otherwise it stays for the next attempt.
        if (ok && olderIsUsers && !admin) ok = key.DeleteSubKey(older, true);
    } else if (!Rewrite(key, buttons, config, true)) {
        NGEventLog::LogIf(NGEventLog::Error, 10714,
                          NGEventLog::CMessage(L"Upgrading default hanging protocols failed."));
        ok = false;
    }
    if (!Rewrite(key, automated, config, false)) {
        NGEventLog::LogIf(NGEventLog::Error, 10715,
                          NGEventLog::CMessage(L"Upgrading automated hanging protocols failed."));
        ok = false;
    }
    // A failed upgrade is tried again by the next manager.
    txn.End(ok && key.SetTagBool(marker, true, false));
}
