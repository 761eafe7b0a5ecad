/*
 * Holds what the list definitions have in common: description, UID and type with their registry
 * form, the text form of queries, and the copying of sources. A derived Load calls LoadBase first
 * and then reads its own values; its Save does the same with SaveBase. The static helpers keep no
 * state and work on the set, key or list passed in.
 */
#include "tasklane/lists/metalistitem.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/guidgen.h"
#include "basecraft/rgq.h"
#include "tagstream/element.h"
#include "tagstream/set.h"
#include "tasklane/listupgrade.h"
#include "tasklane/sources/source.h"

#include <cwchar>

using NGEventLog::CMessage;
using NGEventLog::LogIf;

// The base class gets placeholders, since the getters are overridden to answer from the members
// here.
CMetaListItem::CMetaListItem()
    : CRRisMetaListItem(CString(), CGUID(), RIS_LIST_NONE), m_uid(CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST)) {}

CMetaListItem::CMetaListItem(const CMetaListItem& other, bool keepUid)
    : CRRisMetaListItem(CString(), CGUID(), RIS_LIST_NONE), m_description(other.m_description),
      m_uid(keepUid ? other.m_uid : CGUID::GenerateUID(OSTREL_UID_DATA_WORKLIST)), m_type(other.m_type) {}

CMetaListItem& CMetaListItem::operator=(const CMetaListItem& other) {
    m_description = other.m_description;
    m_uid = other.m_uid;
    m_type = other.m_type;
    return *this;
}

CMetaListItem::~CMetaListItem() = default;

CString CMetaListItem::GetDescription() const { return m_description; }
CGUID CMetaListItem::GetUID() const { return m_uid; }
ERisListType CMetaListItem::GetType() const { return m_type; }

bool CMetaListItem::LoadBase(const CGKey& key) {
    DWORD type = 0;
    if (!key.GetTagDWORD(&type, L"Type")) return false;
    // Type -1 is stored as the DWORD 0xFFFFFFFF and becomes -1 again through the cast to int.
    m_type = static_cast<ERisListType>(static_cast<int>(type));
    if (!key.GetTagCString(&m_description, L"Description", true)) return false;
    CString uid;
    if (!key.GetTagCString(&uid, L"ListUID", true)) return false;
    m_uid = CGUID(uid);
    return true;
}

bool CMetaListItem::SaveBase(CGKey* key) const {
    return key->SetTagCString(L"Description", m_description) && key->SetTagCString(L"ListUID", m_uid.ToString()) &&
           key->SetTagDWORD(L"Type", static_cast<DWORD>(static_cast<int>(m_type)));
}

bool CMetaListItem::LoadQuery(NDcm::CSet* set, const CGKey& key, const CString& name) {
    RG<CString> lines;
    if (!key.GetTagRGCString(&lines, name.GetString())) return false;
    // Cleared only once the value has been read, so a failed read leaves the set as it was.
    set->RemoveAll();
    for (const CString& line : lines) {
        // In "(0010, 0020) X" the first ")" is at index 11, so the head is 12 characters long and
        // scans to 0x0010 and 0x0020. A later ")" belongs to the value.
        const int close = line.Find(L')');
        if (close < 0) return false;
        const CString head = line.Left(close + 1);
        unsigned int group = 0, element = 0;
        if (std::swscanf(head.GetString(), L"(%X, %X)", &group, &element) != 2) return false;
        // A number beyond 16 bits names no tag: cut down it would name another.
        if (group > 0xFFFF || element > 0xFFFF) return false;
        set->InsertValue(NDcm::CTag(static_cast<unsigned short>(group), static_cast<unsigned short>(element)),
                         line.Mid(close + 1));
    }
    return true;
}

bool CMetaListItem::SaveQuery(CGKey* key, const CString& name, const NDcm::CSet& set) {
    RG<CString> lines;
    for (const NDcm::CElement& element : set)
        lines.Add(element.GetTag().ToString() + L" " + element.GetValue().GetUnformattedString());
    return key->SetTagRGCString(name.GetString(), lines);
}

bool CMetaListItem::LoadActiveQuery(NDcm::CSet* set, const CGKey& key, const CString& description) {
    // A value that cannot be read fails at once; the repair is tried just for one that reads well
    // but holds no element.
    if (!LoadQuery(set, key, L"QueryActive")) return false;
    if (!set->IsEmpty()) return true;
    LogIf(NGEventLog::Warning, 12748,
          [] { return CMessage(L"The registry tag %1 found empty, trying to repair") << L"QueryActive"; });
    // An older installation's definition of the same name still holds it.
    if (NListUpgrade::RepairActiveQuery(set, description) && !set->IsEmpty()) return true;
    LogIf(NGEventLog::Warning, 12749, [] { return CMessage(L"Repairing the registry tag %1 failed") << L"QueryActive"; });
    return false;
}

bool CMetaListItem::IsDescriptionUnique(const CGUID& uid, const CString& description,
                                        const RGR<IRisMetaListItem>& definitions) {
    for (const auto& definition : definitions) {
        // The definition's own entry is skipped by its UID, so keeping its present description
        // passes.
        if (!definition || definition->GetUID() == uid) continue;
        if (definition->GetDescription().CompareNoCase(description.GetString()) == 0) return false;
    }
    return true;
}

void CMetaListItem::FillEmptyKeys(NDcm::CSet& set, const RG<unsigned long>& tags) {
    for (unsigned long tag : tags) {
        // Each tag arrives packed into one number. A value the set already has is left alone.
        const NDcm::CTag t(static_cast<unsigned int>(tag));
        if (!set.FindValue(t)) set.InsertEmptyValue(t);
    }
}

void CMetaListItem::CopySources(const RGQ<CSource>& from, RGQ<CSource>* to) {
    // The two lists must be different objects, as clearing the target would otherwise empty the
    // origin too.
    to->RemoveAll();
    for (const auto& source : from.Items()) to->Add(std::make_unique<CSource>(*source));
}
