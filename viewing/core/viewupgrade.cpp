/*
 * Moves two subkeys and a few string values from the viewer's registry key to the Common one.
 * UpgradeSettings names the paths and hands each value to MoveValue, which runs the same steps
 * inside a registry transaction when one can be had and without it otherwise.
 */
#include "viewing/core/viewupgrade.h"

#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/registry.h"
#include "common/services/commonupgrade.h"
#include "pixelvane/annot.h"

namespace NViewUpgrade {

namespace {

constexpr DWORD kFullAccess = 0xF003F, kWriteAccess = 0x20006;

bool MoveValueSteps(HKEY root, const CGKey& from, const CGKey& to, const wchar_t* name) {
    // A missing source key or value counts as success, so a second run finds nothing to do and
    // leaves the target value alone.
    CGRegKey source;
    if (!source.Open(root, from.GetName(), kFullAccess, false)) return true;
    CGRegKey target;
    if (!target.Open(root, to.GetName(), kWriteAccess, true)) return false;
    CString value;
    if (!source.GetValue(&value, name)) return true;
    // The value is written before the source is deleted: without a transaction, a failure in
    // between leaves it in both places and not lost.
    if (!target.SetValue(name, value)) return false;
    return source.DeleteValue(name);
}

} // namespace

bool MoveValue(HKEY root, const CGKey& from, const CGKey& to, const wchar_t* name) {
    // The value appears in the target and leaves the source in one step.
    CGKey rootKey;
    if (!rootKey.OpenRemote(root, CString())) return MoveValueSteps(root, from, to, name);
    CGKeyTransaction txn(rootKey);
    if (!txn.IsActive()) return MoveValueSteps(root, from, to, name);
    return txn.End(MoveValueSteps(root, from, to, name));
}

void UpgradeSettings() {
    CGKey viewer;
    if (!viewer.OpenApp(L"Modules\\Viewing", false, false)) return;
    CGKey common;
    if (!common.OpenApp(L"Modules\\Common", true)) return;

    for (const wchar_t* name : {L"Modalities", L"ImageAnnotations"}) {
        // The key objects name the paths only; the move opens them in the user's hive.
        CGKey from;
        from.OpenUser(viewer, name, false);
        CGKey to;
        to.OpenUser(common, name, false);
        NLVCommonUpgrade::MoveKey(HKEY_CURRENT_USER, from, &to);
    }
    // The results are not looked at, so one failed move does not hold up the next.
    for (const wchar_t* name : {MASK_STATE_TAG, L"MaskType", ANNOTATION_LEVEL_TAG})
        MoveValue(HKEY_CURRENT_USER, viewer, common, name);
    MoveValue(HKEY_LOCAL_MACHINE, viewer, common, ANNOTATION_LEVEL_TAG);
}

} // namespace NViewUpgrade
