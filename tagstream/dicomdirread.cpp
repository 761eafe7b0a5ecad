// Reading a DICOMDIR: the records of the file by the offsets of their
// items, linked into a tree by the offsets they hold, then completed from
// the files that patient, study and series records refer to. Each link is
// followed once and each record taken once, so that broken and circular
// links end with a message instead of a loop.
#include "tagstream/dicomdir.h"

#include "basecraft/fileutils.h"
#include "platform/file.h"
#include "platform/processors.h"
#include "tagstream/dicomdirimpl.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/resourcenotfound.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace NDcm {

using namespace NDicomDir;

namespace {

// Real file sets nest patient, study, series and object records; a file
// that nests its records deeper is not followed further, so that no walk
// of the tree recurses without end.
constexpr int kMaxRecordDepth = 32;

// A long directory's records are read on several threads from this many
// on, this many or more a thread.
constexpr std::size_t kRecordsPerPart = 64;
constexpr unsigned kReaderThreads = 8;
// The nesting of sequences in a record that the parts read; deeper ones
// are read one record after the other.
constexpr int kMaxPartDepth = 8;

bool SkipUndefinedValue(CStrm* strm, int depth);

// The next element's tag and length; false when there is none to read.
bool ReadHead(CStrm* strm, CTag* tag, unsigned int* length) {
    const CSet none;
    EVR vr = EVR_NONE;
    return strm->ReadElementHead(tag, &vr, length, none);
}

// Skips an item whose head was read: to its end, or past its delimitation.
bool SkipItem(CStrm* strm, unsigned int length, int depth) {
    if (length != 0xFFFFFFFF) return strm->Seek(length, CFile::current);
    for (;;) {
        CTag tag;
        unsigned int size = 0;
        if (!ReadHead(strm, &tag, &size)) return false;
        if (tag == tagItemDelimitation) return size == 0;
        if (tag == tagItem || tag == tagSequenceDelimitation) return false;
        if (size != 0xFFFFFFFF ? !strm->Seek(size, CFile::current) : !SkipUndefinedValue(strm, depth + 1)) return false;
    }
}

// Skips a value of undefined length: items up to its delimitation.
bool SkipUndefinedValue(CStrm* strm, int depth) {
    if (depth > kMaxPartDepth) return false;
    for (;;) {
        CTag tag;
        unsigned int size = 0;
        if (!ReadHead(strm, &tag, &size)) return false;
        if (tag == tagSequenceDelimitation) return size == 0;
        if (tag != tagItem || !SkipItem(strm, size, depth)) return false;
    }
}

// Where each item of the record sequence whose value starts here begins
// and ends, found from the heads of their elements alone; false (with the
// stream anywhere) when the sequence is not plainly a sequence of items.
bool FindItems(CStrm* strm, unsigned int length, std::vector<ULONGLONG>* starts, std::vector<ULONGLONG>* ends) {
    const bool undefined = length == 0xFFFFFFFF;
    const ULONGLONG end = undefined ? ~0ULL : strm->GetPosition() + length;
    while (undefined || strm->GetPosition() < end) {
        const ULONGLONG at = strm->GetPosition();
        CTag tag;
        unsigned int size = 0;
        if (!ReadHead(strm, &tag, &size)) return false;
        if (tag == tagSequenceDelimitation) return undefined && size == 0;
        if (tag != tagItem || !SkipItem(strm, size, 0)) return false;
        starts->push_back(at);
        ends->push_back(strm->GetPosition());
    }
    return strm->GetPosition() == end;
}

// The items [begin, end) of the file's record sequence, which start and end
// where FindItems found them, read through a stream of their own.
bool ReadItems(const CString& path, const CString& root, const std::vector<ULONGLONG>& starts,
               const std::vector<ULONGLONG>& ends, std::size_t begin, std::size_t end,
               std::vector<std::unique_ptr<CSet>>* read) {
    CStrm part(CStrm::modeRead);
    part.SetAllowFileRefs(false);
    PART10INFO info;
    if (!part.Open(path, root) || !part.ReadPart10Header(&info, nullptr) || !part.IsExplicitVR() ||
        !part.IsLittleEndian() || !part.Seek(static_cast<LONGLONG>(starts[begin]), CFile::begin))
        return false;
    static const CSequence kDetached;
    for (std::size_t i = begin; i < end; ++i) {
        CTag tag;
        unsigned int size = 0;
        if (!ReadHead(&part, &tag, &size) || tag != tagItem) return false;
        auto set = std::make_unique<CSet>();
        // As ReadSequence reads an item kept by its offset.
        set->SetEncap(&kDetached);
        const bool ok = part.ReadSet(set.get(), size, CTag()) && part.GetPosition() == ends[i];
        set->SetEncap(nullptr);
        if (!ok) return false;
        (*read)[i] = std::move(set);
    }
    return true;
}

// An offset element of a record, taken out of its set. An absent one is
// 0, as a writer may leave out a link to nothing.
ULONGLONG TakeOffset(CSet* set, CTag tag) {
    unsigned int value = 0;
    const CValue* found = set->FindValue(tag);
    if (!found) return 0;
    found->Get(&value);
    set->RemoveValue(tag);
    return value;
}

// Whether a link from below node to the record at offset closes a loop:
// the record is node, one of its ancestors or one of the children linked
// to it so far.
bool ClosesLoop(const CDicomDir::CNode* node, ULONGLONG offset) {
    for (const CDicomDir::CNode* n = node; n; n = n->GetParent())
        if (n->GetOffset() == offset) return true;
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (node->GetChild(i)->GetOffset() == offset) return true;
    return false;
}

} // namespace

bool NDicomDir::ReadReferencedFile(const CString& path, bool noFollow, CSet* set, PART10INFO* info,
                                   const CString& root) {
    auto file = std::make_shared<CFile>();
    file->SetRoot(root);
    // A file that a record names is read only when it is a plain file: a
    // pipe or a device on the medium could block the reader or never end.
    std::error_code error;
    const bool plain = !noFollow || std::filesystem::symlink_status(path.ToUtf8(), error).type() ==
                                        std::filesystem::file_type::regular;
    if (!plain ||
        !file->Open(path, CFile::modeRead | CFile::shareDenyNone | (noFollow ? UINT(CFile::modeNoFollow) : 0u))) {
        LogIf(NGEventLog::Error, 10435,
              [&] { return NGEventLog::CMessage(L"%1: could not open file for reading") << path; });
        return false;
    }
    CStrm strm(CStrm::modeRead, file);
    strm.SetAllowFileRefs(false);
    if (!strm.ReadPart10Header(info, nullptr)) {
        LogIf(NGEventLog::Error, 10436, [&] { return NGEventLog::CMessage(L"%1: no part 10 header") << path; });
        return false;
    }
    // A record takes no value from the pixel data or what follows it.
    if (!strm.ReadSet(set, 0xFFFFFFFF, tagPixelData)) {
        LogIf(NGEventLog::Error, 10438, [&] { return NGEventLog::CMessage(L"%1: unable to understand") << path; });
        return false;
    }
    return true;
}

bool CDicomDir::Check() const {
    if (NGFileUtils::IsDirectory(m_dirRoot)) return true;
    LogIf(NGEventLog::Error, 10417, [&] { return NGEventLog::CMessage(L"%1: not a directory") << m_dirRoot; });
    return false;
}

bool CDicomDir::Open() {
    if (!Check()) return false;
    const CString path = FindPathName();
    CStrm strm(CStrm::modeRead);
    // A DICOMDIR that is a link out of the folder is not the folder's own.
    if (!strm.Open(path, m_dirRoot)) {
        LogIf(NGEventLog::Error, 10418, [&] { return NGEventLog::CMessage(L"DicomDir could not open %1") << path; });
        return false;
    }
    if (!strm.ReadPart10Header(&m_part10Info, &m_implementationUid)) {
        LogIf(NGEventLog::Error, 10419,
              [&] { return NGEventLog::CMessage(L"DicomDir could not read part10 header of %1") << path; });
        return false;
    }
    return true;
}

bool CDicomDir::Read(bool allowFileRefs) {
    if (!Check()) return false;
    Clear();
    const CString path = FindPathName();
    CStrm strm(CStrm::modeRead);
    strm.SetAllowFileRefs(allowFileRefs);
    if (!strm.Open(path, m_dirRoot)) {
        LogIf(NGEventLog::Error, 10428,
              [&] { return NGEventLog::CMessage(L"%1: failed to open file for input") << path; });
        return false;
    }
    if (!strm.ReadPart10Header(&m_part10Info, &m_implementationUid)) {
        LogIf(NGEventLog::Error, 10429,
              [&] { return NGEventLog::CMessage(L"%1: failed to read part 10 header") << path; });
        return false;
    }
    CNodeMap nodes;
    try {
        if (!ReadNodeMap(&nodes, &strm, allowFileRefs ? CString() : path)) {
            LogIf(NGEventLog::Error, 10424,
                  [&] { return NGEventLog::CMessage(L"%1: failed to read the directory records") << path; });
            return false;
        }
    } catch (const CGResourceNotFoundException& e) {
        LogIf(NGEventLog::Error, 12884,
              [&] { return NGEventLog::CMessage(L"%1: resource not found: %2") << path << e.ToString(); });
        return false;
    }
    m_root = std::move(nodes.at(0));
    nodes.erase(0);
    AddChildren(m_root.get(), &nodes, 0);
    // Records that no link reached go with the map.
    return CompleteChildren(m_root.get());
}

bool CDicomDir::ReadRecordsInParts(CStrm* strm, unsigned int length, const CString& path,
                                   std::map<ULONGLONG, std::unique_ptr<CSet>>* items) const {
    if (path.IsEmpty() || !strm->IsExplicitVR() || !strm->IsLittleEndian()) return false;
    const ULONGLONG start = strm->GetPosition();
    std::vector<ULONGLONG> starts, ends;
    bool found = false;
    {
        // What the search would log, the reading one record after the other logs.
        NGEventLog::CHeldLines held;
        found = FindItems(strm, length, &starts, &ends) && held.Count() == 0;
    }
    const ULONGLONG after = strm->GetPosition();
    const auto readAlone = [&] {
        strm->Seek(static_cast<LONGLONG>(start), CFile::begin);
        return false;
    };
    if (!found || starts.size() < 2 * kRecordsPerPart) return readAlone();
    // Each part reads its records through a stream of its own, and only
    // while it logs nothing: a record that would is read again with the rest.
    std::vector<std::unique_ptr<CSet>> read(starts.size());
    std::vector<char> failed(starts.size(), 0);
    NPlat::RunInParts(starts.size(), kRecordsPerPart, kReaderThreads, [&](std::size_t begin, std::size_t end) {
        NGEventLog::CHeldLines held;
        bool ok = false;
        try {
            ok = ReadItems(path, m_dirRoot, starts, ends, begin, end, &read);
        } catch (...) {
            // (What a record throws, it throws again when read with the rest.)
        }
        if (!ok || held.Count() > 0) failed[begin] = 1;
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return readAlone();
    for (std::size_t i = 0; i < starts.size(); ++i) (*items)[starts[i]] = std::move(read[i]);
    return strm->Seek(static_cast<LONGLONG>(after), CFile::begin);
}

bool CDicomDir::ReadNodeMap(CNodeMap* nodes, CStrm* strm, const CString& path) {
    CSet header;
    unsigned int firstOffset = 0;
    std::map<ULONGLONG, std::unique_ptr<CSet>> items;
    for (;;) {
        CTag tag;
        EVR vr = EVR_NONE;
        unsigned int length = 0;
        if (!strm->ReadElementHead(&tag, &vr, &length, header)) {
            // Only the end of the data, or zeros padding it, ends the
            // records cleanly.
            if (!tag.IsUndefined() && tag != CTag(0u)) return false;
            break;
        }
        if (tag == tagDirectoryRecordSequence) {
            if (!ReadRecordsInParts(strm, length, path, &items) && !strm->ReadSequence(nullptr, length, &items))
                return false;
            continue;
        }
        CValue value;
        if (!strm->ReadValue(&value, tag, vr, length, header)) return false;
        if (tag == tagFileSetID)
            m_fileSetId = value.GetUnformattedString();
        else if (tag == tagFirstRecordOffset)
            value.Get(&firstOffset);
        else if (tag.IsPrivateCreator())
            header.InsertValueImpl(tag, &value, &header);
    }
    const CDicomDirRecordType& unknown = CDicomDirRecordType::GetInstanceUnknown();
    for (auto& [offset, set] : items) {
        const CString typeText = set->GetString(tagDirectoryRecordType);
        const CDicomDirRecordType* type =
            typeText.IsEmpty() ? nullptr : CDicomDirRecordType::FindInstanceFromType(typeText);
        // ROOT and UNKNOWN are no types a record of a file can have.
        if (!type || type->IsRoot()) {
            const ULONGLONG at = offset;
            LogIf(NGEventLog::Warning, 10430, [&] {
                return NGEventLog::CMessage(L"offset %1: missing or unknown record type: %2") << at << typeText;
            });
            m_unknownRecords = true;
            type = &unknown;
        }
        auto node = std::make_unique<CNode>(*type, std::move(set), offset);
        node->UpdateInstanceUID();
        (*nodes)[offset] = std::move(node);
    }
    // The root links like any record, to the first record of the root directory.
    auto rootSet = std::make_unique<CSet>();
    rootSet->InsertValue(tagRecordInUseFlag, 0xFFFFu);
    rootSet->InsertValue(tagLowerLevelOffset, firstOffset);
    (*nodes)[0] = std::make_unique<CNode>(CDicomDirRecordType::GetInstanceRoot(), std::move(rootSet));
    return true;
}

void CDicomDir::AddChildren(CNode* node, CNodeMap* nodes, int depth) {
    unsigned int inUse = 0;
    if (!node->m_set->GetValue(tagRecordInUseFlag, &inUse) || inUse == 0) return;
    ULONGLONG offset = TakeOffset(node->m_set.get(), tagLowerLevelOffset);
    if (offset != 0 && depth >= kMaxRecordDepth) {
        LogIf(NGEventLog::Error, 12885, [&] {
            return NGEventLog::CMessage(L"offset %1: records nested deeper than %2 levels are not linked")
                   << node->m_offset << kMaxRecordDepth;
        });
        return;
    }
    ULONGLONG previous = 0;
    while (offset != 0) {
        const auto found = nodes->find(offset);
        if (found != nodes->end() && !found->second && ClosesLoop(node, offset)) {
            // previous is 0 for the first child, linked from node itself.
            const ULONGLONG at = previous ? previous : node->m_offset;
            LogIf(NGEventLog::Error, previous ? 12887 : 12886, [&] {
                return NGEventLog::CMessage(previous
                                                ? L"Error while reading dicomdir (Next Sibling) at %1, circular reference"
                                                : L"Error while reading dicomdir (First Child) at %1, circular reference")
                       << at;
            });
            return;
        }
        if (found == nodes->end() || !found->second) {
            const bool taken = found != nodes->end();
            LogIf(NGEventLog::Error, taken ? 10433 : 10432, [&] {
                return NGEventLog::CMessage(taken ? L"offset %1: multi-referenced node with offset %2 not supported"
                                                  : L"offset %1: lower level/next entry with offset %2 not found")
                       << previous << offset;
            });
            return;
        }
        CNode* child = found->second.get();
        node->AddChild(std::move(found->second));
        AddChildren(child, nodes, depth + 1);
        previous = offset;
        offset = TakeOffset(child->m_set.get(), tagNextRecordOffset);
    }
}

void CDicomDir::CompleteFromFile(CNode* node) const {
    const CString fileId = node->m_set->GetString(tagReferencedFileID);
    if (fileId.IsEmpty()) return;
    CBitMaskT<NDcmValidator::ELevel> level;
    if (node->m_type == &CDicomDirRecordType::GetInstancePatient())
        level = NDcmValidator::levelPatient;
    else if (node->m_type == &CDicomDirRecordType::GetInstanceStudy())
        level = NDcmValidator::levelStudy;
    else if (node->m_type == &CDicomDirRecordType::GetInstanceSeries())
        level = NDcmValidator::levelSeries;
    else
        return;
    CString path, realPath;
    if (!NDicomDir::ResolveFileID(m_dirRoot, fileId, &path, &realPath)) return;
    CSet fileSet;
    PART10INFO info;
    // The path checked, its links resolved, is the one opened; its last
    // component may not have become a link since.
    if (!ReadReferencedFile(realPath, true, &fileSet, &info, m_dirRoot)) return;
    RG<CTag> tags;
    NDcmValidator::GetCompositeTagList(&tags, level);
    node->m_set->InsertValues(fileSet, tags, &fileSet);
}

bool CDicomDir::CompleteChildren(CNode* node) {
    CompleteFromFile(node);
    for (auto& child : node->m_children) {
        if (!child->m_children.empty()) {
            if (!CompleteChildren(child.get())) return false;
        } else {
            CSet& set = *child->m_set;
            const CGUID sopClass = set.GetUID(tagSOPClassUID);
            const CGUID sopInstance = set.GetUID(tagSOPInstanceUID);
            if (!set.FindValue(tagReferencedSOPClassUIDInFile) && sopClass.IsValid())
                set.InsertValue(tagReferencedSOPClassUIDInFile, sopClass);
            if (!set.FindValue(tagReferencedSOPInstanceUIDInFile) && sopInstance.IsValid())
                set.InsertValue(tagReferencedSOPInstanceUIDInFile, sopInstance);
        }
        child->UpdateInstanceUID();
        if (!child->Check()) return false;
    }
    return true;
}

} // namespace NDcm
