/*
 * Builds a process-wide registry of DICOMDIR record types on first use and answers lookups in it.
 * The public static getters first run Load, which fills the registry under a lock from the
 * tab-separated table or else from the XML file. Both readers reduce their input to SDirRec,
 * LoadDirRec turns that into one general type plus a variant per SOP class, and Complete links the
 * parents once all entries are stored. Callers receive pointers and references into the registry,
 * which stay good until Reset.
 */
#include "tagstream/dicomdirrecordtype.h"

#include "basecraft/comstream.h"
#include "basecraft/eventlog.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "tagstream/definitionfile.h"
#include "tagstream/set.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace NDcm {

// A record type as the file gives it: the texts of its attributes, its keys
// and the keys of each SOP-class variant (class UID, keys).
struct CDicomDirRecordType::SDirRec {
    CString type, parent, uidTag;
    CKeys keys;
    std::vector<std::pair<CString, CKeys>> sops;
};

namespace {

using CKeys = std::vector<std::pair<CString, CString>>;

constexpr CTag tagRecordSOPInstanceUIDInFile{0x0004, 0x1511};

// The map owns the types, under their type text or, for a variant, under the class UID's text. The
// raw pointers refer to types in the map. Patient, study and series stay null until Complete finds
// them, so they are also null after a load that stopped early.
struct SRegistry {
    std::map<CString, std::unique_ptr<CDicomDirRecordType>> types;
    const CDicomDirRecordType* unknown = nullptr;
    const CDicomDirRecordType* root = nullptr;
    const CDicomDirRecordType* patient = nullptr;
    const CDicomDirRecordType* study = nullptr;
    const CDicomDirRecordType* series = nullptr;
};

// Serializes loading and Reset. It is not recursive, so code that runs inside a load must use Find
// and not the public getters, which would try to take it again.
std::mutex g_lock;
// Set once the registry is complete, whether the file loaded or not: a
// failed load is not tried again, and no reader sees a half-built registry.
std::atomic<bool> g_loaded{false};
SRegistry g_registry;

void LogRecordTypeError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

// A later entry replaces an earlier one, except the registry's own ROOT and
// UNKNOWN, which others point to.
void Store(const CString& key, std::unique_ptr<CDicomDirRecordType> type) {
    auto it = g_registry.types.find(key);
    // Compares the stored object, not the key, so StartRegistry can still insert the two in the
    // first place. A "ROOT" record from the file is simply dropped here.
    if (it != g_registry.types.end() && (it->second.get() == g_registry.root || it->second.get() == g_registry.unknown))
        return;
    // Replacing destroys the earlier type. That leaves no dangling pointer because parents and the
    // patient, study and series pointers are set only after the last Store.
    g_registry.types.insert_or_assign(key, std::move(type));
}

void Union(const RG<CTag>& a, const RG<CTag>& b, RG<CTag>* out) {
    // Works on a copy and writes the result last, so out may be the same object as a or b. Tags 5,
    // 3 joined with 3, 4 give 5, 3, 3, 4, then sorted 3, 3, 4, 5, and finally 3, 4, 5; std::unique
    // drops only neighbours, hence the sort before it.
    std::vector<CTag> tags = a.Vector();
    tags.insert(tags.end(), b.begin(), b.end());
    std::sort(tags.begin(), tags.end(), [](CTag x, CTag y) { return x.GetValue() < y.GetValue(); });
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    out->Vector() = std::move(tags);
}

// The registry's entry, or null with warning 13356.
const CDicomDirRecordType* Find(const CString& key) {
    auto it = g_registry.types.find(key);
    if (it != g_registry.types.end()) return it->second.get();
    if (NGEventLog::IsBeingLogged(NGEventLog::Warning))
        NGEventLog::Log(NGEventLog::Warning, 13356,
                        NGEventLog::CMessage(L"failed to find record type %1 in dicomdir.xml") << key);
    return nullptr;
}

// A tag written as one hexadecimal number, group and element together; 0
// for text that is no such number.
unsigned int ParseTag(const CString& text) {
    // Parsed in 64 bits so that a number too long for a tag is noticed instead of being cut:
    // "00100020" gives 0x00100020, while "100100020" exceeds 32 bits and gives 0. Empty text gives
    // 0 too.
    const unsigned long long value = std::wcstoull(text.GetString(), nullptr, 16);
    return value > 0xFFFFFFFFull ? 0 : static_cast<unsigned int>(value);
}

// The "dicomdir:el" keys below node as (tag, type) texts.
CKeys ReadKeys(IXMLDOMNode* node) {
    // The path selects direct children only, so the keys inside a nested sop element are not
    // counted among those of its dirrec.
    CKeys keys;
    IXMLDOMNodeListPtr elements = node->selectNodes(L"dicomdir:el");
    for (IXMLDOMNodePtr element = elements->nextNode(); element; element = elements->nextNode())
        keys.emplace_back(NGXml::GetAttribute(element, L"tag", true), NGXml::GetAttribute(element, L"type", true));
    return keys;
}

// The tags of the keys, and those of them whose type is 1 and 2; false
// when one is not a tag.
bool ReadTags(const CKeys& keys, RG<CTag>* tags, RG<CTag>* type1, RG<CTag>* type2) {
    // Appends to the lists and does not clear them; LoadDirRec relies on this to extend a general
    // type's keys for a variant. On failure the tags read so far remain in the lists.
    for (const auto& [text, type] : keys) {
        const CTag tag(ParseTag(text));
        if (tag.GetValue() == 0) {
            LogRecordTypeError(10414, NGEventLog::CMessage(L"%1: invalid tag") << text);
            return false;
        }
        if (tag.IsUndefined()) return false;
        tags->Add(tag);
        if (type == L"1") type1->Add(tag);
        if (type == L"2") type2->Add(tag);
    }
    return true;
}

// Any other text, such as "IMAGE" or "SR DOCUMENT", counts as image level, which is what opens the
// fallback in FindInstanceUID to it.
EQueryLevel LevelOfType(const CString& type) {
    if (type == L"PATIENT") return QueryLevelPatient;
    if (type == L"STUDY") return QueryLevelStudy;
    if (type == L"SERIES") return QueryLevelSeries;
    return QueryLevelImage;
}

// Turns a pointer that a failed load left null into a type that can be referenced. The function's
// own static type serves when the registry is empty, and Reset does not destroy it.
const CDicomDirRecordType& OrUnknown(const CDicomDirRecordType* type) {
    if (type) return *type;
    if (g_registry.unknown) return *g_registry.unknown;
    static const CDicomDirRecordType unknown(L"UNKNOWN", QueryLevelNone, CString(), CTag());
    return unknown;
}

} // namespace

CDicomDirRecordType::CDicomDirRecordType(CString type, EQueryLevel level, CString typeParent, CTag instanceUidTag)
    : m_type(std::move(type)), m_level(level), m_typeParent(std::move(typeParent)), m_instanceUidTag(instanceUidTag) {}

void CDicomDirRecordType::GetTags(RG<CTag>* out, const RG<CTag>& extra) const { Union(m_recordTags, extra, out); }

void CDicomDirRecordType::SetTags(const RG<CTag>& a, const RG<CTag>& b) { Union(a, b, &m_recordTags); }

// The union with an empty list is there to sort and remove duplicates, as a variant may repeat a
// key of its general type.
void CDicomDirRecordType::SetKeyTypes(const RG<CTag>& type1, const RG<CTag>& type2) {
    Union(type1, RG<CTag>(), &m_type1Tags);
    Union(type2, RG<CTag>(), &m_type2Tags);
}

CGUID CDicomDirRecordType::FindInstanceUID(const CSet& set) const {
    // Without a tag the search ends here, even for an image-level type.
    if (m_instanceUidTag.IsUndefined()) return CGUID();
    if (const CValue* value = set.FindValue(m_instanceUidTag)) {
        const CGUID uid = value->GetUID();
        // A value that is present but no valid UID is treated like a missing one, so an
        // image-level type still gets to try the fallback.
        if (uid.IsValid()) return uid;
    }
    if (m_level == QueryLevelImage) {
        if (const CValue* value = set.FindValue(tagRecordSOPInstanceUIDInFile)) return value->GetUID();
    }
    return CGUID();
}

void CDicomDirRecordType::Load() {
    // The acquire pairs with the release store below: a thread that reads true also sees the
    // finished registry and needs no lock.
    if (g_loaded.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(g_lock);
    // Another thread may have finished the load while this one waited for the lock. The mutex
    // already gives the ordering, so relaxed is enough.
    if (g_loaded.load(std::memory_order_relaxed)) return;
    // The result is ignored, since a failed load counts as done. If an exception escapes instead,
    // the flag stays false and the next call starts over.
    LoadDicomDirXML();
    g_loaded.store(true, std::memory_order_release);
}

bool CDicomDirRecordType::LoadDicomDirXML() {
    const CString folder = NGUserInfo::GetApplicationDataURL();
    const CString path = folder + L"\\dicomdir.xml";
    const CString table = folder + L"\\dicomdir.tab";
    std::vector<std::vector<CString>> lines;
    // Once the table is accepted its outcome is final: a bad record in it does not lead to reading
    // the XML.
    if (ReadDefinitionTable(table, path, &lines)) return LoadDicomDirTable(lines, table);
    try {
        return LoadDicomDirXMLX(path);
    } catch (_com_error& e) {
        LogRecordTypeError(10411, NGEventLog::CMessage(L"internal error while compiling %1: %2") << path << e);
        return false;
    }
}

void CDicomDirRecordType::StartRegistry() {
    g_registry = SRegistry();
    auto unknown = std::make_unique<CDicomDirRecordType>(L"UNKNOWN", QueryLevelNone, CString(), CTag());
    auto root = std::make_unique<CDicomDirRecordType>(L"ROOT", QueryLevelNone, CString(), CTag());
    // Taken before the moves below empty the unique_ptrs, and set before Store, which uses these
    // pointers to recognise the two entries. Moving a unique_ptr leaves the object where it is.
    g_registry.unknown = unknown.get();
    g_registry.root = root.get();
    Store(L"UNKNOWN", std::move(unknown));
    Store(L"ROOT", std::move(root));
}

bool CDicomDirRecordType::LoadDicomDirXMLX(CString path) {
    StartRegistry();
    IXMLDOMDocument2Ptr document = LoadDefinitionFile(path, true, false, L"dicomdir", kDicomDirNamespace);
    if (!document) return false;
    IXMLDOMNodeListPtr dirrecs = document->selectNodes(L"dicomdir:dicomdir/dicomdir:dirrec");
    for (IXMLDOMNodePtr dirrec = dirrecs->nextNode(); dirrec; dirrec = dirrecs->nextNode()) {
        SDirRec rec{NGXml::GetAttribute(dirrec, L"type", true), NGXml::GetAttribute(dirrec, L"parent", true),
                    NGXml::GetAttribute(dirrec, L"tag_uid", true), ReadKeys(dirrec), {}};
        IXMLDOMNodeListPtr sops = dirrec->selectNodes(L"dicomdir:sop");
        for (IXMLDOMNodePtr sop = sops->nextNode(); sop; sop = sops->nextNode())
            rec.sops.emplace_back(NGXml::GetAttribute(sop, L"uid", true), ReadKeys(sop));
        // The first bad record ends the load. Types stored before it can still be found by text,
        // but without parents, as Complete is not reached.
        if (!LoadDirRec(rec)) return false;
    }
    return Complete(path);
}

bool CDicomDirRecordType::LoadDicomDirTable(const std::vector<std::vector<CString>>& lines, const CString& path) {
    StartRegistry();
    // "dirrec", type, parent, UID tag, then (tag, type) pairs; each "sop"
    // line after it, a class UID, then (tag, type) pairs, is a variant.
    const auto keys = [](const std::vector<CString>& fields, std::size_t from) {
        CKeys out;
        // Takes complete pairs only: with 7 fields and from = 4, fields 4 and 5 form a key and
        // field 6 is left out.
        for (std::size_t f = from; f + 1 < fields.size(); f += 2) out.emplace_back(fields[f], fields[f + 1]);
        return out;
    };
    // The record being collected. It can be loaded only when the next dirrec line or the end of
    // the table shows that no more sop lines belong to it.
    std::optional<SDirRec> rec;
    for (const std::vector<CString>& fields : lines) {
        if (fields[0] == L"dirrec" && fields.size() >= 4) {
            if (rec && !LoadDirRec(*rec)) return false;
            rec = SDirRec{fields[1], fields[2], fields[3], keys(fields, 4), {}};
        } else if (fields[0] == L"sop" && fields.size() >= 2 && rec) {
            rec->sops.emplace_back(fields[1], keys(fields, 2));
        }
    }
    if (rec && !LoadDirRec(*rec)) return false;
    return Complete(path);
}

bool CDicomDirRecordType::Complete(const CString& path) {
    // All three are looked up before the test, so each missing one gets its own warning.
    g_registry.patient = Find(L"PATIENT");
    g_registry.study = Find(L"STUDY");
    g_registry.series = Find(L"SERIES");
    if (!g_registry.patient || !g_registry.study || !g_registry.series) return false;

    for (auto& [key, type] : g_registry.types) {
        // Only the registry's own ROOT and UNKNOWN pass here, since LoadDirRec refuses a record
        // with an empty parent.
        if (type->GetTypeParent().IsEmpty()) continue;
        // Parents are resolved after everything is stored, so a record may come before its parent
        // in the file. Variants get the general type too: one for IMAGE with parent SERIES links
        // to the entry under "SERIES".
        auto parent = g_registry.types.find(type->GetTypeParent());
        if (parent == g_registry.types.end()) {
            // A variant's key is a UID, so the type is added to make the message readable, in the
            // form "<uid> (IMAGE)".
            const CString record = key == type->GetType() ? key : key + L" (" + type->GetType() + L")";
            LogRecordTypeError(10413, NGEventLog::CMessage(L"%1: missing parent type for record: %2")
                                          << path << record);
            return false;
        }
        type->SetParent(parent->second.get());
    }
    return true;
}

bool CDicomDirRecordType::LoadDirRec(const SDirRec& rec) {
    const CString& type = rec.type;
    const CString& parent = rec.parent;
    if (type.IsEmpty()) {
        LogRecordTypeError(10415, NGEventLog::CMessage(L"dirrec type is empty"));
        return false;
    }
    if (parent.IsEmpty()) {
        LogRecordTypeError(10416, NGEventLog::CMessage(L"%1: dirrec parent type is empty") << type);
        return false;
    }
    CTag uidTag;
    if (!rec.uidTag.IsEmpty()) {
        uidTag = CTag(ParseTag(rec.uidTag));
        if (uidTag.GetValue() == 0) {
            // The type works on without an instance-UID tag.
            LogRecordTypeError(10414, NGEventLog::CMessage(L"%1: invalid tag") << rec.uidTag);
            uidTag = CTag();
        }
    }
    const EQueryLevel level = LevelOfType(type);

    auto generic = std::make_unique<CDicomDirRecordType>(type, level, parent, uidTag);
    RG<CTag> tags, type1, type2;
    // Read before Store, so a record with a bad key does not enter the registry. A bad key in a
    // variant further down comes too late for that: the general type is already stored.
    if (!ReadTags(rec.keys, &tags, &type1, &type2)) return false;
    generic->SetTags(tags, RG<CTag>());
    generic->SetKeyTypes(type1, type2);
    Store(type, std::move(generic));

    for (const auto& [uidText, keys] : rec.sops) {
        const CGUID uid(uidText);
        auto variant = std::make_unique<CDicomDirRecordType>(type, level, parent, uidTag);
        // The type 1 and type 2 lists start as copies of the general type's, so a variant inherits
        // them and adds its own; the plain tags start empty and are joined by SetTags.
        RG<CTag> own, own1 = type1, own2 = type2;
        if (!ReadTags(keys, &own, &own1, &own2)) return false;
        variant->SetTags(tags, own);
        variant->SetKeyTypes(own1, own2);
        // The key is the UID's ToString form, not the text from the file, because
        // FindInstanceFromUID looks it up in that form.
        Store(uid.ToString(), std::move(variant));
    }
    return true;
}

const CDicomDirRecordType& CDicomDirRecordType::GetInstanceUnknown() {
    Load();
    return OrUnknown(g_registry.unknown);
}

const CDicomDirRecordType& CDicomDirRecordType::GetInstanceRoot() {
    Load();
    return OrUnknown(g_registry.root);
}

const CDicomDirRecordType& CDicomDirRecordType::GetInstancePatient() {
    Load();
    return OrUnknown(g_registry.patient);
}

const CDicomDirRecordType& CDicomDirRecordType::GetInstanceStudy() {
    Load();
    return OrUnknown(g_registry.study);
}

const CDicomDirRecordType& CDicomDirRecordType::GetInstanceSeries() {
    Load();
    return OrUnknown(g_registry.series);
}

const CDicomDirRecordType* CDicomDirRecordType::FindInstanceFromType(CString type) {
    Load();
    return Find(type);
}

// Finds variants only: a class without a sop entry gives null, not the general type of its kind.
const CDicomDirRecordType* CDicomDirRecordType::FindInstanceFromUID(CGUID sopClass) {
    return FindInstanceFromType(sopClass.ToString());
}

void CDicomDirRecordType::Reset() {
    // Keeps Reset from cutting into a running load. Readers hold no lock, so no other thread may
    // be using the registry or its types at this time.
    std::lock_guard<std::mutex> lock(g_lock);
    g_registry = SRegistry();
    g_loaded.store(false, std::memory_order_release);
}

} // namespace NDcm

std::wostream& operator<<(std::wostream& os, const NDcm::CDicomDirRecordType& type) {
    // Prints the level and not the type text, so IMAGE and PRESENTATION come out the same.
    return os << static_cast<int>(type.GetLevel());
}
