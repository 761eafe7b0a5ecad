/*
 * Keeps an ordered list of filters, each paired with a menu id, and a set name derived from
 * modality and body part. UpdateName must follow a change of those two, because the manager sorts
 * and finds sets by that name. Positions shift when an entry is deleted while ids stay, so ids
 * identify an entry across edits, though a load numbers them anew. Lookups return plain pointers
 * that the entry keeps alive.
 */
#include "common/imagesettings/lvfilterset.h"

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "pixelvane/filterfactory.h"
#include "widgetry/msgstr.h"

#include <string>

namespace {

bool LvFilterSetIsFilterKey(const CString& name) {
    return std::wstring_view(static_cast<const wchar_t*>(name)).starts_with(L"Filter");
}

} // namespace

CLVFilterSet::CLVFilterSet(const CString& modality, const CString& bodyPart)
    : m_modality(modality), m_bodyPart(bodyPart) {
    UpdateName();
}

// Copies the list and ids but shares the filter objects, which are const; editing the copy's list
// leaves the original alone.
CLVFilterSet::CLVFilterSet(const CLVFilterSet& other)
    : m_entries(other.m_entries), m_modality(other.m_modality), m_bodyPart(other.m_bodyPart), m_name(other.m_name),
      m_specificity(other.m_specificity) {}

CLVFilterSet::~CLVFilterSet() = default;

void CLVFilterSet::SetModalityBodyPart(const CString& modality, const CString& bodyPart) {
    m_modality = modality;
    m_bodyPart = bodyPart;
    UpdateName();
}

void CLVFilterSet::UpdateName() { m_specificity = GetNameFromModalityBodyPart(m_modality, m_bodyPart, &m_name); }

CLVFilterSet::ESpecificity CLVFilterSet::GetNameFromModalityBodyPart(const CString& modality,
                                                                     const CString& bodyPart, CString* name) {
    // A body part without a modality does not count: "" with "CHEST" is the general set.
    if (modality.IsEmpty()) {
        *name = CString();
        return SPECIFICITY_GENERAL;
    }
    if (bodyPart.IsEmpty()) {
        *name = modality;
        return SPECIFICITY_MODALITY;
    }
    *name = modality + L", " + bodyPart;
    return SPECIFICITY_BODYPART;
}

std::unique_ptr<CLVFilterSet> CLVFilterSet::CreateStandardFilterSet() {
    auto set = std::make_unique<CLVFilterSet>(CString(), CString());
    // Replaces the derived empty name by a message text; a later SetModalityBodyPart would derive
    // the name again.
    set->m_name = CUIMsgStr(30784, 0);
    const CVFilterFactory* factory = CVFilterFactory::Instance();
    RG<int> sharpen3;
    // Row by row, nine weights for 3 by 3; they sum to 1 (9 less 8).
    for (int c : {-1, -1, -1, -1, 9, -1, -1, -1, -1}) sharpen3.Add(c);
    set->AddFilter(factory->CreateKernelFilter(CUIMsgStr(30796, 0), 3, 3, sharpen3));
    RG<int> sharpen5;
    for (int c : {0, -1, -2, -1, 0, -1, -2, -3, -2, -1, -2, -3, 40, -3, -2, -1, -2, -3, -2, -1, 0, -1, -2, -1, 0})
        sharpen5.Add(c);
    set->AddFilter(factory->CreateKernelFilter(CUIMsgStr(30797, 0), 5, 5, sharpen5));
    return set;
}

const CVFilter* CLVFilterSet::GetFilter(int position) const {
    // Find's -1 is covered here too, so FindFilter passes it on unchecked.
    if (position < 0 || position >= GetCount()) return nullptr;
    return m_entries[static_cast<std::size_t>(position)].second.get();
}

unsigned long CLVFilterSet::GetFilterId(int position) const {
    if (position < 0 || position >= GetCount()) return 0;
    return m_entries[static_cast<std::size_t>(position)].first;
}

const CVFilter* CLVFilterSet::FindFilter(unsigned long id) const {
    if (IsFilterReset(id)) return nullptr;
    for (const auto& [entryId, filter] : m_entries)
        if (entryId == id) return filter.get();
    return nullptr;
}

const CVFilter* CLVFilterSet::FindFilter(const CString& name) const {
    if (IsFilterReset(name)) return nullptr;
    return GetFilter(Find(name));
}

bool CLVFilterSet::IsFilterReset(const CString& name) { return name.CompareNoCase(L"Reset") == 0; }

int CLVFilterSet::Find(const CString& name) const {
    if (IsFilterReset(name)) return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].second->GetFilterName() == name) return i;
    return -1;
}

int CLVFilterSet::AddFilter(ref_ptr<const CVFilter> filter) {
    if (!filter || Find(filter->GetFilterName()) >= 0) return -1;
    // With ids 30245 to 30247 in use and 30246 then deleted, the next filter gets 30248 at
    // position 2. Deleting the highest id frees it for the next filter.
    unsigned long id = kFirstFilterId;
    for (const auto& entry : m_entries)
        if (entry.first >= id) id = entry.first + 1;
    m_entries.emplace_back(id, std::move(filter));
    return GetCount() - 1;
}

bool CLVFilterSet::ModifyFilter(const CString& name, ref_ptr<const CVFilter> filter) {
    // A null filter would leave an entry that every lookup trips over.
    const int at = Find(name);
    if (at < 0 || !filter) return false;
    // Drops the set's reference to the old filter, so pointers taken from FindFilter may end here.
    m_entries[static_cast<std::size_t>(at)].second = std::move(filter);
    return true;
}

bool CLVFilterSet::DeleteFilter(const CString& name) {
    const int at = Find(name);
    if (at < 0) return false;
    m_entries.erase(m_entries.begin() + at);
    return true;
}

bool CLVFilterSet::LoadFromRegistry(const CGKey& key) {
    // Cleared first, so a key that cannot be listed leaves the set empty.
    m_entries.clear();
    unsigned long nextId = kFirstFilterId;
    bool result = false;
    RG<CString> names;
    if (!key.EnumSubKeys(&names)) return false;
    for (int i = 0; i < names.GetSize(); ++i) {
        if (!LvFilterSetIsFilterKey(names[i])) continue;
        CGKey sub;
        if (!sub.Open(key, names[i])) return false;
        // A sub-key that yields no filter is skipped and uses up no id.
        if (ref_ptr<const CVFilter> filter = CVFilterFactory::Instance()->CreateFilter(sub)) {
            m_entries.emplace_back(nextId++, std::move(filter));
            result = true;
        }
    }
    return result;
}

// Goes on to the other entries after a failure. Sub-keys numbered above the count are not removed
// here, so the caller starts from an emptied key, as the manager does by deleting Filters first.
bool CLVFilterSet::SaveToRegistry(const CGKey& key) const {
    bool ok = true;
    for (int i = 0; i < GetCount(); ++i) {
        CGKey sub;
        // A failed write is reported rather than the set counted as saved.
        if (!sub.Open(key, CString(L"Filter") + CString(std::to_wstring(i + 1)), true) ||
            !m_entries[static_cast<std::size_t>(i)].second->SaveToRegistry(&sub))
            ok = false;
    }
    return ok;
}
