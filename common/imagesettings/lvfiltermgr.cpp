/*
 * Holds the filter sets in memory, sorted by name, and answers two questions: which set fits an
 * image, and which filter a stored name means. Init or LoadFromRegistry walks the registry tree
 * and hands each set that has filters to AddSortedFilterSet; lookups then go by the name derived
 * from modality and body part. Edits change the memory only, until SaveToRegistry rewrites the
 * tree in one transaction. Set pointers taken from m_sets end with the next load, or with the
 * replacement or deletion of that set.
 */
#include "common/imagesettings/lvfiltermgr.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/gkeytransaction.h"
#include "basecraft/security.h"
#include "common/imagesettings/xaspatialfilters.h"
#include "modelcore/image.h"
#include "pixelvane/vlutils.h"

#include <string_view>

namespace {

const CLVFilterSet& LvFilterMgrEmptySet() {
    static const CLVFilterSet s_empty{CString(), CString()};
    return s_empty;
}

} // namespace

CLVFilterMgr* CLVFilterMgr::Instance() {
    // Thread-safe creation on first use; deleted when the library unloads.
    static const std::unique_ptr<CLVFilterMgr> s_instance(new CLVFilterMgr());
    return s_instance.get();
}

CLVFilterMgr::CLVFilterMgr() = default;
CLVFilterMgr::~CLVFilterMgr() = default;

// Built once and kept outside m_sets, so it is neither saved nor replaced by a reload. AddFilter
// numbers the filters from kFirstFilterId in list order.
const CLVFilterSet& CLVFilterMgr::GetXAFilterSet() {
    static const CLVFilterSet s_xa = [] {
        CLVFilterSet set(L"XA", CString());
        for (const ref_ptr<const CVFilter>& filter : NXASpatialFilters::GetTamrixFilterSet()) set.AddFilter(filter);
        return set;
    }();
    return s_xa;
}

bool CLVFilterMgr::Init() {
    m_sets.RemoveAll();
    CGKey key;
    if (!key.OpenUser(L"Filters", false)) {
        NGEventLog::LogIf(NGEventLog::Warning, 31350,
                          [] { return NGEventLog::CMessage(L"Filter manager: Cannot open Filters key"); });
        return true;
    }
    int domainAccount = 0;
    // Only a user who has no key yet and is no administrator gets the copy; a user key that exists
    // is left as it is.
    if (!key.ExistsUserKey() && !CGSecurity::IsAdministratorUser(&domainAccount)) {
        NVLUtils::CopyAdministratorSettings(key);
        // The key object still sees the layers as they were when it was opened.
        CGKey copied;
        if (!copied.OpenUser(L"Filters", false) || !copied.ExistsUserKey())
            NGEventLog::LogIf(NGEventLog::Warning, 31351, [] {
                return NGEventLog::CMessage(
                    L"Performance warning: Copying filters from local admin did not result in a valid user key");
            });
    }
    return LoadFromRegistry();
}

bool CLVFilterMgr::LoadFromRegistry() {
    CGKey key;
    if (!key.OpenUser(L"Filters", false)) {
        NGEventLog::LogIf(NGEventLog::Warning, 31353,
                          [] { return NGEventLog::CMessage(L"Filter manager: Cannot open Filters key"); });
        return true;
    }
    // Cleared only after the key has opened, which is what keeps the old sets on failure.
    m_sets.RemoveAll();
    DoLoadFromRegistry(key, CString(), CString());
    return true;
}

// Recurses down two levels: the root is the general set, its sub-keys are modalities, theirs are
// body parts. Filters\CT\CHEST\Filter1 thus becomes a filter of the set "CT, CHEST". A key without
// filters of its own adds no set, but its sub-keys are still visited.
void CLVFilterMgr::DoLoadFromRegistry(const CGKey& key, const CString& modality, const CString& bodyPart) {
    auto set = std::make_unique<CLVFilterSet>(modality, bodyPart);
    if (set->LoadFromRegistry(key)) AddSortedFilterSet(std::move(set));

    RG<CString> names;
    if (!key.EnumSubKeys(&names)) return;
    for (int i = 0; i < names.GetSize(); ++i) {
        const CString& name = names[i];
        // Filter sub-keys belong to the set just read; taking one for a modality would create a
        // false set.
        if (std::wstring_view(static_cast<const wchar_t*>(name)).starts_with(L"Filter")) continue;
        if (!modality.IsEmpty() && !bodyPart.IsEmpty()) continue;
        CGKey sub;
        if (!sub.OpenUser(key, name, false)) continue;
        if (modality.IsEmpty()) DoLoadFromRegistry(sub, name, CString());
        else DoLoadFromRegistry(sub, modality, name);
    }
}

bool CLVFilterMgr::SaveToRegistry() const {
    CGKey root;
    if (!root.OpenUser(CString())) return false;
    // The filter sets are replaced whole or not at all: a crash or a failed
    // write half-way keeps the stored ones.
    CGKeyTransaction txn(root);
    // Without a transaction nothing may be deleted, so this check stands before DeleteSubKey.
    if (!txn.IsActive()) return false;
    root.DeleteSubKey(L"Filters", true); // none stored yet is no failure
    CGKey filters;
    bool ok = filters.Open(root, L"Filters", true);
    for (const auto& set : m_sets.Items()) {
        if (!ok) break;
        RG<CString> path;
        path.Add(set->GetModality());
        path.Add(set->GetBodyPart());
        CGKey key;
        NVLUtils::OpenKeyFromPath(filters, path, &key, true);
        ok = key.IsWriteable() && set->SaveToRegistry(key);
    }
    return txn.End(ok);
}

const CLVFilterSet* CLVFilterMgr::FindFilterSet(const CDImage* image) const {
    if (!image || m_sets.IsEmpty()) return &LvFilterMgrEmptySet();
    const CString modality = image->GetString(NDcm::tagModality);
    const CString bodyPart = image->GetString(NDcm::CTag(0x0018, 0x0015));
    // Decided before the lookup by name, so a stored XA set is not used for images.
    if (modality == L"XA") return &GetXAFilterSet();
    const int at = GetMostSuitableFilterSet(modality, bodyPart);
    return at < 0 ? &LvFilterMgrEmptySet() : m_sets[at];
}

int CLVFilterMgr::FindFilterSet(const CString& name) const {
    for (int i = 0; i < m_sets.GetSize(); ++i)
        if (m_sets[i]->GetName().CompareNoCase(name) == 0) return i;
    return -1;
}

// Tries the narrowest name first. For CT and CHEST that is "CT, CHEST", then "CT", then the empty
// name of the general set; -1 when that is missing too.
int CLVFilterMgr::GetMostSuitableFilterSet(const CString& modality, const CString& bodyPart) const {
    CString name;
    const CLVFilterSet::ESpecificity specificity = CLVFilterSet::GetNameFromModalityBodyPart(modality, bodyPart, &name);
    int at = FindFilterSet(name);
    if (at < 0 && specificity == CLVFilterSet::SPECIFICITY_BODYPART) at = FindFilterSet(modality);
    if (at < 0) at = FindFilterSet(CString());
    return at;
}

// The set must not be null. Since FindFilterSet takes the first match, a set added with an
// existing name hides the older one.
int CLVFilterMgr::AddSortedFilterSet(std::unique_ptr<CLVFilterSet> set) {
    auto& items = m_sets.Items();
    std::size_t at = 0;
    while (at < items.size() && items[at]->GetName().CompareNoCase(set->GetName()) < 0) ++at;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(set));
    return static_cast<int>(at);
}

bool CLVFilterMgr::ModifyFilterSet(std::unique_ptr<CLVFilterSet> set) {
    if (!set) return false;
    const int at = FindFilterSet(set->GetName());
    if (at < 0) return false;
    // The names match apart from letter case, so the sort order holds without moving the entry.
    m_sets.Items()[static_cast<std::size_t>(at)] = std::move(set);
    return true;
}

bool CLVFilterMgr::DeleteFilterSet(const CString& name) {
    const int at = FindFilterSet(name);
    if (at < 0) return false;
    m_sets.Items().erase(m_sets.Items().begin() + at);
    return true;
}

ref_ptr<const CVFilter> CLVFilterMgr::FromString(const CString& name) const {
    if (name.IsEmpty()) return {};
    const CLVFilterSet& xa = GetXAFilterSet();
    for (int i = 0; i < xa.GetCount(); ++i)
        if (xa.GetFilter(i)->GetFilterName() == name) return ref_ptr<const CVFilter>(xa.GetFilter(i));
    // The same filter name may occur in several sets; the first in name order wins.
    for (const auto& set : m_sets.Items())
        for (int i = 0; i < set->GetCount(); ++i)
            if (set->GetFilter(i)->GetFilterName() == name) return ref_ptr<const CVFilter>(set->GetFilter(i));
    return {};
}

CString CLVFilterMgr::ToString(const CVFilter* filter) const { return filter ? filter->GetFilterName() : CString(); }

ref_ptr<const CVFilter> CLVFilterMgr::GetDefault(const CDImage* image) const {
    return NXASpatialFilters::GetDefaultXAFilter(image);
}
