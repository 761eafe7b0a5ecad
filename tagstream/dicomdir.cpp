// The record tree of a DICOMDIR: nodes, their identity, navigation and
// removal, and the record information handed to callers.
#include "tagstream/dicomdir.h"

#include "tagstream/dicomdirimpl.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/set.h"

#include <algorithm>
#include <ostream>

namespace NDcm {

using NGEventLog::LogIf;

// ---- nodes -------------------------------------------------------------------------

CDicomDir::CNode::CNode(const CDicomDirRecordType& type, std::unique_ptr<CSet> set, ULONGLONG offset)
    : m_type(&type), m_set(set ? std::move(set) : std::make_unique<CSet>()), m_offset(offset) {}

// A node owns its set and its children, so destroying it destroys the whole subtree below it.
CDicomDir::CNode::~CNode() = default;

// Searches direct children only, in their order, and returns the first match. The pointer stays
// owned by this node.
CDicomDir::CNode* CDicomDir::CNode::FindChild(const CGUID& uid) {
    for (auto& child : m_children)
        if (child->m_instanceUid == uid) return child.get();
    return nullptr;
}

const CDicomDir::CNode* CDicomDir::CNode::FindChild(const CGUID& uid) const {
    return const_cast<CNode*>(this)->FindChild(uid);
}

// Sets the back pointer that RemoveNode needs to reach the list holding the child; a node put into
// the tree some other way could not be removed.
void CDicomDir::CNode::AddChild(std::unique_ptr<CNode> child) {
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

// Lookups compare the cached UID and never read the set. After a change to the identifying values
// of the set this has to run again, or FindChild goes on matching the old UID.
void CDicomDir::CNode::UpdateInstanceUID() { m_instanceUid = m_type->FindInstanceUID(*m_set); }

// Only study and series records must have a UID; a record of another level passes without one.
bool CDicomDir::CNode::Check() const {
    const EQueryLevel level = m_type->GetLevel();
    if (m_instanceUid.IsValid() || (level != QueryLevelStudy && level != QueryLevelSeries)) return true;
    LogIf(NGEventLog::Error, 13355, [&] {
        return NGEventLog::CMessage(L"failed to find instance UID for record %1") << static_cast<int>(level);
    });
    return false;
}

// Each output is optional and filled only when its pointer is given. The returned type is the
// shared description of the record, not a copy.
const CDicomDirRecordType* CDicomDir::CNode::GetNodeInfo(CSet* set, CString* fileId, PART10INFO* info) const {
    if (set) {
        // Group 0004 holds the directory's own bookkeeping, such as the file references read
        // below, so it is kept out of the attributes given to the caller, as are private creator
        // elements.
        for (auto it = m_set->begin(); it != m_set->end(); ++it)
            if (it->GetGroup() != 0x0004 && !it->GetTag().IsPrivateCreator()) set->InsertValueFromSet(it, *m_set);
    }
    if (fileId) {
        *fileId = m_set->GetString(NDicomDir::tagReferencedFileID);
        // A malformed File ID is reported as an empty one, so callers see it the same way as a
        // record without a file.
        if (!fileId->IsEmpty() && !NDicomDir::IsValidFileID(*fileId)) fileId->Empty();
    }
    if (info) {
        info->m_sopClassUID = m_set->GetUID(NDicomDir::tagReferencedSOPClassUIDInFile);
        info->m_sopInstanceUID = m_set->GetUID(NDicomDir::tagReferencedSOPInstanceUIDInFile);
        info->m_transferSyntaxUID = m_set->GetUID(NDicomDir::tagReferencedTransferSyntaxUIDInFile);
    }
    return m_type;
}

// Updates the cached UID together with the set, so that FindChild finds the node under its new
// instance at once. The File ID is taken by value, and upper-casing it leaves the caller's text
// alone.
void CDicomDir::CNode::SetPart10Info(CString fileId, const PART10INFO& info) {
    m_instanceUid = info.m_sopInstanceUID;
    fileId.MakeUpper();
    m_set->InsertValue(NDicomDir::tagReferencedFileID, fileId);
    m_set->InsertValue(NDicomDir::tagReferencedSOPClassUIDInFile, info.m_sopClassUID);
    m_set->InsertValue(NDicomDir::tagReferencedSOPInstanceUIDInFile, info.m_sopInstanceUID);
    m_set->InsertValue(NDicomDir::tagReferencedTransferSyntaxUIDInFile, info.m_transferSyntaxUID);
}

// ---- the file set --------------------------------------------------------------------

CDicomDir::CDicomDir(CString dirRoot) : m_dirRoot(std::move(dirRoot)) {}

CDicomDir::~CDicomDir() = default;

CString CDicomDir::GetPathName() const { return m_dirRoot + L"\\" + STR_DICOMDIR; }

// Looks the file up in the folder, whereas GetPathName only composes the name without touching the
// disk.
CString CDicomDir::FindPathName() const { return NDicomDir::FindInFolder(m_dirRoot, STR_DICOMDIR); }

// Frees the whole tree, so node pointers obtained earlier become invalid. GetRootNode makes a new,
// empty root when next asked.
void CDicomDir::Clear() {
    m_root.reset();
    m_unknownRecords = false;
    m_invented = SInvented();
}

CDicomDir::CNode* CDicomDir::GetRootNode() {
    if (!m_root) m_root = std::make_unique<CNode>(CDicomDirRecordType::GetInstanceRoot(), std::make_unique<CSet>());
    return m_root.get();
}

// Without a type, children of the unknown type are left out; they are listed only when that type
// is asked for. Types are compared by address, which relies on one shared object per record type.
// A null node stands for the root.
void CDicomDir::GetChildNodes(RG<const CNode*>* out, const CNode* node, const CDicomDirRecordType* type) const {
    out->RemoveAll();
    if (!node) node = m_root.get();
    if (!node) return;
    const CDicomDirRecordType* unknown = &CDicomDirRecordType::GetInstanceUnknown();
    for (const auto& child : node->m_children) {
        if (type ? child->m_type == type : child->m_type != unknown) out->Add(child.get());
    }
}

// Studies sit two levels below the root, under the patient records, so each patient's children are
// searched. The first match wins if a study is listed under more than one patient; FindStudyNodes
// collects them all.
CDicomDir::CNode* CDicomDir::FindStudyNode(const CGUID& study) {
    if (!study.IsValid()) {
        LogIf(NGEventLog::Error, 13224, [] { return NGEventLog::CMessage(L"missing study UID"); });
        return nullptr;
    }
    if (!m_root) return nullptr;
    for (auto& patient : m_root->m_children)
        if (CNode* found = patient->FindChild(study)) return found;
    return nullptr;
}

const CDicomDir::CNode* CDicomDir::FindStudyNode(const CGUID& study) const {
    // Casting const away is sound here because the other overload only searches and changes
    // nothing in the tree.
    return const_cast<CDicomDir*>(this)->FindStudyNode(study);
}

// The study is looked up first, so a call with both UIDs missing logs only the missing study.
CDicomDir::CNode* CDicomDir::FindSeriesNode(const CGUID& study, const CGUID& series) {
    CNode* studyNode = FindStudyNode(study);
    if (!studyNode) return nullptr;
    if (!series.IsValid()) {
        LogIf(NGEventLog::Error, 13225, [] { return NGEventLog::CMessage(L"missing series UID"); });
        return nullptr;
    }
    return studyNode->FindChild(series);
}

const CDicomDir::CNode* CDicomDir::FindSeriesNode(const CGUID& study, const CGUID& series) const {
    return const_cast<CDicomDir*>(this)->FindSeriesNode(study, series);
}

CDicomDir::CNode* CDicomDir::FindInstanceNode(const CGUID& study, const CGUID& series, const CGUID& instance) {
    CNode* seriesNode = FindSeriesNode(study, series);
    return seriesNode ? seriesNode->FindChild(instance) : nullptr;
}

const CDicomDir::CNode* CDicomDir::FindInstanceNode(const CGUID& study, const CGUID& series,
                                                    const CGUID& instance) const {
    return const_cast<CDicomDir*>(this)->FindInstanceNode(study, series, instance);
}

void CDicomDir::FindStudyNodes(RG<CNode*>* out, const CGUID& study) {
    if (!m_root) return;
    out->RemoveAll();
    for (auto& patient : m_root->m_children)
        for (auto& child : patient->m_children)
            if (child->m_instanceUid == study) out->Add(child.get());
}

// Refuses the root, whose type has no parent type, and nodes not attached to a parent. Erasing the
// entry destroys the node with its subtree, so the pointer passed in is dangling afterwards.
void CDicomDir::RemoveNode(const CNode* node) {
    if (!node || node->m_type->GetTypeParent().IsEmpty() || !node->m_parent) return;
    auto& siblings = node->m_parent->m_children;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(), [node](const auto& child) { return child.get() == node; });
    if (it != siblings.end()) siblings.erase(it);
}

void CDicomDir::GetAllFileIDs(RG<CString>* out) const {
    out->RemoveAll();
    if (!m_root) return;
    // Depth first, without recursing: object records end the descent.
    std::vector<const CNode*> pending{m_root.get()};
    while (!pending.empty()) {
        const CNode* node = pending.back();
        pending.pop_back();
        // Only records at image level supply a file. One with no File ID is skipped silently, one
        // with a malformed ID is logged, and in no case are records below it visited.
        if (node->m_type->GetLevel() == QueryLevelImage) {
            const CString fileId = node->m_set->GetString(NDicomDir::tagReferencedFileID);
            if (fileId.IsEmpty()) continue;
            if (NDicomDir::IsValidFileID(fileId))
                out->Add(fileId);
            else
                LogIf(NGEventLog::Warning, 10434, [&] {
                    return NGEventLog::CMessage(L"%1: not a valid File ID: %2: no file is used") << m_dirRoot << fileId;
                });
            continue;
        }
        // The stack hands out the last entry first, so children are pushed in reverse: for A, B, C
        // the order pushed is C, B, A, and A is taken next. The File IDs thus come out in the
        // order of the records.
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it) pending.push_back(it->get());
    }
}

bool CDicomDir::ResolveFileID(const CString& fileId, CString* path) const {
    return NDicomDir::ResolveFileID(m_dirRoot, fileId, path);
}

} // namespace NDcm
