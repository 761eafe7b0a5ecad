// Configuration helpers of the viewing layer: copying an administrator's
// settings into the user's layer and opening a key along a path.
#include "pixelvane/vlutils.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "platform/registry.h"

namespace NVLUtils {

// Works depth first: a sub-key's own sub-keys are copied before its values. The values directly in
// the key passed in are not touched, just those of the keys below it.
void CopyAdministratorSettings(const CGKey& key) {
    RG<CString> subKeys;
    // The administrator's keys are those of the machine layer.
    key.EnumSubKeys(&subKeys, true);
    for (int i = 0; i < subKeys.GetSize(); ++i) {
        CGKey sub;
        if (!sub.Open(key, subKeys[i])) break;
        RG<CString> names;
        if (!sub.EnumTags(&names)) break;
        CopyAdministratorSettings(sub);
        for (int n = 0; n < names.GetSize(); ++n) {
            const wchar_t* name = names[n].GetString();
            CString text;
            DWORD number = 0;
            RG<CString> texts;
            DWORD type = 0;
            sub.GetType(name, &type);
            // The stored type picks the first attempt: a REG_DWORD goes straight to the number, a
            // REG_MULTI_SZ straight to the list, and other types are tried as text. A failed read
            // falls through to the next form, and the log entry is written when none fits.
            if (type != REG_DWORD && type != REG_MULTI_SZ && sub.GetTagCString(&text, name, true)) {
                sub.SetTagCString(name, text);
            } else if (type != REG_MULTI_SZ && sub.GetTagDWORD(&number, name)) {
                sub.SetTagDWORD(name, number);
            } else if (sub.GetTagRGCString(&texts, name)) {
                sub.SetTagRGCString(name, texts);
            } else {
                NGEventLog::LogIf(NGEventLog::Error, 11614,
                                  NGEventLog::CMessage(L"Tag %1/%2 not copied to HKEY_CURRENT_USER")
                                      << sub.GetName() << names[n]);
            }
        }
    }
}

int OpenKeyFromPath(const CGKey& root, const RG<CString>& components, CGKey* out, bool create) {
    RG<CString> taken;
    for (int i = 0; i < components.GetSize(); ++i) {
        CString part = components[i];
        part.TrimRight(L" ");
        // An empty component ends the path instead of being skipped: "A", "B ", "", "C" gives A
        // and B, and C is ignored.
        if (part.IsEmpty()) break;
        taken.Add(part);
    }
    if (create) {
        // Level by level, so that a layered key makes each level's copy.
        CGKey key = root;
        for (int i = 0; i < taken.GetSize(); ++i) {
            CGKey next;
            if (!next.Open(key, taken[i], true)) break;
            key = next;
        }
        *out = key;
        return taken.GetSize();
    }
    CString path;
    int existing = 0;
    for (int i = 0; i < taken.GetSize(); ++i) {
        // Each probe opens the whole path from the root, and path grows only after a success, so
        // it ends at the deepest existing key. If A exists but A's B does not, out is opened at A
        // and the result is 1.
        const CString next = CGKey::StrKeyConcat(path, taken[i]);
        CGKey probe;
        if (!probe.OpenIfExists(root, next)) break;
        path = next;
        ++existing;
    }
    out->Open(root, path);
    return existing;
}

} // namespace NVLUtils
