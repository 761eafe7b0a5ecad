// Building a DICOMDIR from DICOM objects and writing it: records are found
// or made per patient, study and series; the file is laid out depth first
// in Explicit VR Little Endian, its items written twice so that the second
// pass can put in the offsets the first one found. It is written beside the
// old file, synced and renamed over it: a failed write leaves the old file.
#include "tagstream/dicomdir.h"

#include "basecraft/fileutils.h"
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "basecraft/sysutil.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/filesync.h"
#include "tagstream/dicomdirimpl.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/dicomexception.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/writebuffer.h"

#include <random>

namespace NDcm {

using namespace NDicomDir;

namespace {

constexpr std::size_t kWriteBuffer = 0x100000;

// A new file beside path, under a name no other file has.
std::shared_ptr<CFile> CreateBeside(const CString& path) {
    // Each of the 16 tries draws a new 32-bit suffix: for "DICOMDIR" and 0x1A2B the name is
    // "DICOMDIR.00001A2B". Any failure to open, not just a taken name, uses up a try, so an
    // unwritable folder ends in null after the last one.
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto file = std::make_shared<CFile>();
        const CString name = path + FormatString(L".%08X", static_cast<unsigned int>(random()));
        if (file->Open(name, CFile::modeCreate | CFile::modeCreateNew | CFile::modeWrite | CFile::modeNoFollow))
            return file;
    }
    return nullptr;
}

} // namespace

// ---- records ---------------------------------------------------------------------------

void CDicomDir::CNode::SetLinks(ULONGLONG next, ULONGLONG firstChild) const {
    // All four elements are set on every call, with 0 standing for no next record or no child. An
    // item thus has the same elements and the same length whether its offsets are known yet or
    // not, and the second writing pass relies on that. The offset elements hold 32 bits, hence the
    // casts.
    m_set->InsertValue(tagNextRecordOffset, static_cast<unsigned int>(next));
    m_set->InsertValue(tagRecordInUseFlag, 0xFFFFu);
    m_set->InsertValue(tagLowerLevelOffset, static_cast<unsigned int>(firstChild));
    m_set->InsertValue(tagDirectoryRecordType, m_type->GetType());
}

namespace {

// One record's item: head, elements and delimiter, the set filtered
// unless whole.
void WriteItemX(CStrm* strm, const CSet& set, bool wholeSets) {
    // The length 0xFFFFFFFF means undefined: the item is closed by the delimiter below, so its
    // size need not be known before its elements are written.
    strm->WriteElementHeadX(tagItem, EVR_NONE, 0xFFFFFFFF);
    if (wholeSets) {
        strm->WriteSetX(set);
    } else {
        // The filter works on a copy, so the node keeps its full set. Group length elements and
        // odd, that is private, groups are left out: group 0x0009 is dropped, group 0x0010 stays.
        CSet kept;
        for (auto it = set.begin(); it != set.end(); ++it)
            if (!it->GetTag().IsGroupLength() && it->GetGroup() % 2 == 0) kept.InsertValueFromSet(it, set);
        // The copy started out empty, so it has to be given the character set information of the
        // set its texts came from.
        kept.SetCharsetInfo(set.GetCharsetInfo());
        strm->WriteSetX(kept);
    }
    strm->WriteElementHeadX(tagItemDelimitation, EVR_NONE, 0);
}

// Gives the offset the child was last given. In the first pass that is not yet its place in this
// layout, as children are placed after their parent.
ULONGLONG FirstChildOffset(const CDicomDir::CNode& node) {
    return node.GetChildCount() ? node.GetChild(0)->GetOffset() : 0;
}

} // namespace

// Measures the item by writing it to a memory file with the same WriteItemX that writes the real
// one. The result includes the item head and delimiter but not the child records, which are items
// of their own. It leaves the next-record link in the set at 0; WriteNodesX sets the links again
// before it writes. A failed write gives 0.
ULONGLONG CDicomDir::CNode::CalculateLength(bool wholeSets) const {
    SetLinks(0, FirstChildOffset(*this));
    CStrm strm(CStrm::modeWrite, std::make_shared<CMemFile2>(0x4000));
    strm.SetTransferSyntax(uidTSExplicitLittleEndian);
    // The two exception families are handled differently: a CException is thrown as a pointer and
    // has to be deleted, a CGException is caught by reference.
    try {
        WriteItemX(&strm, *m_set, wholeSets);
    } catch (CException* e) {
        e->Delete();
        return 0;
    } catch (const CGException&) {
        return 0;
    }
    return strm.GetLength();
}

// Builds a detached record: the type's record tags are copied from the source, CompleteKeys works
// on the result, and only then is the instance UID updated and the node checked. Null means that
// the check failed; nothing has touched the tree by then, so callers can simply give up.
std::unique_ptr<CDicomDir::CNode> CDicomDir::MakeNode(const CDicomDirRecordType& type, const CSet& source) {
    auto node = std::make_unique<CNode>(type, std::make_unique<CSet>());
    node->m_set->InsertValues(source, type.GetRecordTags(), nullptr);
    CompleteKeys(type, source, node->m_set.get());
    if (const CValue* absent = source.FindValue(tagAbsentKeys))
        node->m_set->InsertValueFromSet(tagAbsentKeys, *absent, nullptr);
    node->UpdateInstanceUID();
    if (!node->Check()) return nullptr;
    return node;
}

CDicomDir::CNode* CDicomDir::CreateStudyNode(const CSet& set) {
    // Both records are made before either is attached, so a failure of one leaves the tree as it
    // was. The study gets a new patient record; no existing one is looked up here.
    std::unique_ptr<CNode> patient = MakeNode(CDicomDirRecordType::GetInstancePatient(), set);
    std::unique_ptr<CNode> study = MakeNode(CDicomDirRecordType::GetInstanceStudy(), set);
    if (!patient || !study) return nullptr;
    // The plain pointer is taken before ownership moves into the tree. It stays valid because the
    // move passes on the node's address and not the node.
    CNode* made = study.get();
    patient->AddChild(std::move(study));
    GetRootNode()->AddChild(std::move(patient));
    return made;
}

CDicomDir::CNode* CDicomDir::AddNodeFromSet(const CDicomDirRecordType& type, CNode* parent, const CSet& source) {
    // Record types are compared by address, so this works only with the shared instances that
    // CDicomDirRecordType hands out, not with copies of them.
    if (!parent || type.GetParent() != parent->m_type) {
        LogIf(NGEventLog::Error, 10444,
              [] { return NGEventLog::CMessage(L"bad parent-child relation: cannot add node"); });
        return nullptr;
    }
    std::unique_ptr<CNode> node = MakeNode(type, source);
    if (!node) return nullptr;
    CNode* made = node.get();
    parent->AddChild(std::move(node));
    return made;
}

// Takes over a finished set as it stands. Unlike AddNodeFromSet it neither picks out record tags
// nor runs CompleteKeys or Check. A null set counts as an empty one.
CDicomDir::CNode* CDicomDir::AddNodeWithSet(const CDicomDirRecordType& type, CNode* parent, std::unique_ptr<CSet> set) {
    if (!set) set = std::make_unique<CSet>();
    if (!parent || type.GetParent() != parent->m_type) {
        const CString instance = set->GetString(tagSOPInstanceUID);
        LogIf(NGEventLog::Error, parent ? 10444 : 13354, [&] {
            return NGEventLog::CMessage(parent ? L"%1: bad parent-child relation: cannot add node"
                                               : L"%1: missing parent node: cannot add node")
                   << instance;
        });
        return nullptr;
    }
    auto node = std::make_unique<CNode>(type, std::move(set));
    node->UpdateInstanceUID();
    CNode* made = node.get();
    parent->AddChild(std::move(node));
    return made;
}

CDicomDir::CNode* CDicomDir::AddNode(CNode* parent, std::unique_ptr<CSet> set) {
    // A null parent stands for the top of the tree: the root is returned and the given set is
    // dropped. Xml2Dcm starts this way, passing null for the outermost "dirnode" and the returned
    // root for those below it.
    if (!parent) return GetRootNode();
    if (!set) set = std::make_unique<CSet>();
    const CString typeText = set->GetString(tagDirectoryRecordType);
    const CDicomDirRecordType* type = CDicomDirRecordType::FindInstanceFromType(typeText);
    if (!type) {
        LogIf(NGEventLog::Error, 10443,
              [&] { return NGEventLog::CMessage(L"%1: unknown record type: cannot add node") << typeText; });
        return nullptr;
    }
    return AddNodeWithSet(*type, parent, std::move(set));
}

bool CDicomDir::AddIOD(const CSet& set, const PART10INFO& info, CString fileId) {
    const CGUID studyUid = set.GetUID(tagStudyInstanceUID);
    const CGUID seriesUid = set.GetUID(tagSeriesInstanceUID);
    if (!studyUid.IsValid() || !seriesUid.IsValid()) {
        // When both UIDs are missing, only the study is reported.
        const bool study = !studyUid.IsValid();
        LogIf(NGEventLog::Error, study ? 10439 : 10440, [&] {
            return NGEventLog::CMessage(study ? L"%1: missing study UID" : L"%1: missing series UID") << fileId;
        });
        return false;
    }
    RG<CNode*> studies;
    FindStudyNodes(&studies, studyUid);
    CNode* study = nullptr;
    if (studies.GetSize() > 1)
        LogIf(NGEventLog::Warning, 10441, [&] {
            return NGEventLog::CMessage(L"%1: more than one study present - adding to first") << studyUid.ToString();
        });
    // The first match wins when several studies share the UID; the others are left alone. A
    // patient and study pair is made only when there is no match.
    study = studies.IsEmpty() ? CreateStudyNode(set) : studies[0];
    if (!study) return false;

    CNode* series = nullptr;
    int seriesCount = 0;
    // The loop runs on after the first match, which is the one used, so that duplicates are
    // counted and can be warned about.
    for (auto& child : study->m_children) {
        if (!(child->m_instanceUid == seriesUid)) continue;
        if (!series) series = child.get();
        ++seriesCount;
    }
    if (seriesCount > 1)
        LogIf(NGEventLog::Warning, 10442, [&] {
            return NGEventLog::CMessage(L"%1: more than one series present - adding to first") << seriesUid.ToString();
        });
    if (!series) series = AddNodeFromSet(CDicomDirRecordType::GetInstanceSeries(), study, set);
    if (!series) return false;

    // The record names the object the data set is, as dcmmkdir does, where
    // the meta information says otherwise.
    PART10INFO referenced = info;
    // The pointers lead into the local copy, so the caller's info stays unchanged. If the data set
    // says 1.2.3 and the meta information 1.2.4, the record gets 1.2.3 and a warning is logged; a
    // UID missing from the data set leaves the meta information's in place.
    for (const auto& [tag, uid] : {std::pair(tagSOPClassUID, &referenced.m_sopClassUID),
                                   std::pair(tagSOPInstanceUID, &referenced.m_sopInstanceUID)}) {
        const CGUID own = set.GetUID(tag);
        if (!own.IsValid() || own == *uid) continue;
        // Copies: clang 14 lets no lambda capture a structured binding.
        const CTag which = tag;
        const CGUID meta = *uid;
        LogIf(NGEventLog::Warning, 10479, [&] {
            return NGEventLog::CMessage(L"%1: %2 %3 of the data set differs from the meta information's %4: taken")
                   << fileId << which.ToString() << own.ToString() << meta.ToString();
        });
        *uid = own;
    }
    // Only SOP classes that the record types list get a record.
    const CDicomDirRecordType* type = CDicomDirRecordType::FindInstanceFromUID(referenced.m_sopClassUID);
    if (!type) {
        LogIf(NGEventLog::Error, 13353, [&] {
            return NGEventLog::CMessage(L"%1: SOP Class not defined in dicomdir.xml")
                   << referenced.m_sopClassUID.ToString();
        });
        return false;
    }
    std::unique_ptr<CNode> node = MakeNode(*type, set);
    if (!node) return false;
    // The file ID and the corrected UIDs are put in before the node joins the series, so the tree
    // never holds an instance record without its reference.
    node->SetPart10Info(fileId, referenced);
    series->AddChild(std::move(node));
    return true;
}

bool CDicomDir::ScanFile(CString path, CString fileId) {
    CSet set;
    PART10INFO info;
    return ReadReferencedFile(path, false, &set, &info) && AddIOD(set, info, fileId);
}

// Replaces all records by those of the given files. The two lists run in parallel, and a path
// beyond the end of fileIds gets an empty ID. A file that fails does not stop the others: with one
// bad file out of three the DICOMDIR is still written with the other two, but the result is false.
bool CDicomDir::Create(const RG<CString>& paths, const RG<CString>& fileIds) {
    if (!Check()) return false;
    Clear();
    bool scanned = true;
    for (int i = 0; i < paths.GetSize(); ++i) {
        // The index itself is no object of the file set.
        if (NGFileUtils::GetLeaf(paths[i]).CompareNoCase(STR_DICOMDIR) == 0) continue;
        if (!ScanFile(paths[i], i < fileIds.GetSize() ? fileIds[i] : CString())) scanned = false;
    }
    if (!scanned)
        LogIf(NGEventLog::Error, 10427,
              [&] { return NGEventLog::CMessage(L"%1: not all files were successfully indexed") << GetPathName(); });
    const bool written = CreateInternal(true);
    return scanned && written;
}

// ---- writing ---------------------------------------------------------------------------

bool CDicomDir::Write(bool wholeSets) { return Check() && CreateInternal(wholeSets); }

bool CDicomDir::CreateInternal(bool wholeSets) {
    // The file keeps the name it has on disk, whatever its case.
    const CString path = FindPathName();
    LogIf(NGEventLog::Information, 10420, [&] { return NGEventLog::CMessage(L"%1: creating DICOMDIR") << path; });
    if (m_unknownRecords)
        LogIf(NGEventLog::Warning, 10423,
              [] { return NGEventLog::CMessage(L"original DICOMDIR had missing or unknown record type"); });
    std::shared_ptr<CFile> file = CreateBeside(path);
    if (!file) {
        LogIf(NGEventLog::Error, 10422,
              [&] { return NGEventLog::CMessage(L"%1: failed to open file for output") << path; });
        return false;
    }
    const CString temporary = file->GetFilePath();
    bool written = false;
    {
        // The inner scope ends the stream and its buffer before the file is synced and closed.
        auto buffer = std::make_shared<CWriteBuffer>(file, kWriteBuffer);
        CStrm strm(CStrm::modeWrite, buffer);
        try {
            written = WriteTo(&strm, wholeSets);
            // Flushed explicitly inside the try, so that an error in writing the last buffered
            // bytes is caught here and keeps the old file from being replaced.
            if (written) buffer->Flush();
        } catch (CException* e) {
            const CString text = NStrm::TakeText(e);
            LogIf(NGEventLog::Error, 10409,
                  [&] { return NGEventLog::CMessage(L"failed to write set (file exception): %1") << text; });
            written = false;
        }
    }
    // The new file replaces the old one only once all of it is on the device.
    if (written && !NPlat::SyncFile(*file)) {
        // The error text is fetched first, since logging may itself change the last error.
        const CString error = NGUtil::FormatLastError();
        LogIf(NGEventLog::Error, 10425,
              [&] { return NGEventLog::CMessage(L"%1: could not write file: %2") << temporary << error; });
        written = false;
    }
    // Closes the file on success and failure alike, before the rename or removal below, as Windows
    // may refuse either for an open file.
    file->Abort();
    if (written) {
        try {
            CFile::Rename(temporary, path);
            // The rename changes the folder's entries, which syncing the file did not cover.
            NPlat::SyncFolder(m_dirRoot);
            return true;
        } catch (CException* e) {
            const CString text = NStrm::TakeText(e);
            LogIf(NGEventLog::Error, 10421,
                  [&] { return NGEventLog::CMessage(L"%1: could not replace file: %2") << path << text; });
        }
    }
    // Every failure after the file was created ends up here, a failed rename included. If the
    // removal fails too, that is ignored: the result is false anyway.
    try {
        CFile::Remove(temporary);
    } catch (CException* e) {
        e->Delete();
    }
    return false;
}

bool CDicomDir::WriteFileset(CStrm* strm) {
    // A valid instance UID is kept, so writing the same DICOMDIR again does not change its
    // identity; a new one is made only where there is none.
    if (!m_part10Info.m_sopInstanceUID.IsValid()) m_part10Info.m_sopInstanceUID = CGUID::GenerateUID(L"23");
    if (!m_part10Info.m_sopInstanceUID.IsValid()) {
        LogIf(NGEventLog::Error, 10426, [] { return NGEventLog::CMessage(L"failed to create transaction UID"); });
        return false;
    }
    m_part10Info.m_sopClassUID = CGUID(kMediaStorageDirectoryStorage);
    m_part10Info.m_transferSyntaxUID = uidTSExplicitLittleEndian;
    if (!strm->WritePart10Header(m_part10Info, m_fileSetId)) return false;
    // The File-set ID goes out as a set of its own, because its length varies with the text. What
    // follows has a fixed length and can be overwritten from the position reached here.
    CSet fileset;
    fileset.InsertValue(tagFileSetID, m_fileSetId);
    return strm->WriteSet(fileset);
}

// Written twice at the same place, which works because its three numbers take the same space
// whatever their values. The last offset is that of the last top-level record, not of the last
// item in the file: with patients at 400 and 9000 it is 9000, even if studies follow. Without
// records both offsets are 0.
bool CDicomDir::WriteDirRecord(CStrm* strm) const {
    CSet set;
    const int count = m_root ? m_root->GetChildCount() : 0;
    set.InsertValue(tagFirstRecordOffset, static_cast<unsigned int>(count ? m_root->GetChild(0)->m_offset : 0));
    set.InsertValue(tagLastRecordOffset, static_cast<unsigned int>(count ? m_root->GetChild(count - 1)->m_offset : 0));
    set.InsertValue(tagFileSetConsistencyFlag, 0u);
    return strm->WriteSet(set);
}

// Each record is followed by everything below it, then by its next sibling. Say a patient lands at
// 400, its only study at 600 and the next patient at 700: the first pass notes these positions,
// and the second returns to 400 and writes next 700 and first child 600. Both passes need the same
// tree and the same wholeSets, or the items would no longer fit.
void CDicomDir::WriteNodesX(CStrm* strm, CNode* node, bool wholeSets, bool firstPass) {
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i) {
        CNode* child = node->GetChild(i);
        if (firstPass)
            child->m_offset = strm->GetPosition();
        else if (!strm->Seek(static_cast<LONGLONG>(child->m_offset), CFile::begin))
            throw new CFileException(CFileException::badSeek, -1, strm->GetName());
        child->SetLinks(i + 1 < count ? node->GetChild(i + 1)->m_offset : 0, FirstChildOffset(*child));
        WriteItemX(strm, *child->m_set, wholeSets);
        WriteNodesX(strm, child, wholeSets, firstPass);
    }
}

bool CDicomDir::WriteTo(CStrm* strm, bool wholeSets) {
    if (!WriteFileset(strm)) return false;
    // Marks where the directory record begins, to return to once the offsets are known.
    const ULONGLONG afterFileset = strm->GetPosition();
    CNode* root = GetRootNode();
    try {
        // Offsets from the last layout hold the places the items take.
        if (!WriteDirRecord(strm)) return false;
        strm->WriteElementHeadX(tagDirectoryRecordSequence, EVR_SQ, 0xFFFFFFFF);
        WriteNodesX(strm, root, wholeSets, true);
        const ULONGLONG end = strm->GetPosition();
        // Item lengths do not depend on the offsets they hold: every item
        // written again fits its place.
        WriteNodesX(strm, root, wholeSets, false);
        if (!strm->Seek(static_cast<LONGLONG>(end), CFile::begin))
            throw new CFileException(CFileException::badSeek, -1, strm->GetName());
        // The sequence was opened with undefined length, so this delimiter closes it, placed where
        // the first pass ended.
        strm->WriteElementHeadX(tagSequenceDelimitation, EVR_NONE, 0);
        if (!strm->Seek(static_cast<LONGLONG>(afterFileset), CFile::begin))
            throw new CFileException(CFileException::badSeek, -1, strm->GetName());
        // Only now do the top-level offsets belong to this layout, so the record written before
        // the sequence is overwritten. The stream is left behind this record, not at the end of
        // the file.
        return WriteDirRecord(strm);
    } catch (CFileException* e) {
        const CString text = NStrm::TakeText(e);
        LogIf(NGEventLog::Error, 10409,
              [&] { return NGEventLog::CMessage(L"failed to write set (file exception): %1") << text; });
    } catch (const CDicomException& e) {
        LogIf(NGEventLog::Error, 10410,
              [&] { return NGEventLog::CMessage(L"failed to write set: %1") << e.ToString(); });
    }
    // Reached only after a caught exception, such as a text its character set cannot express. Any
    // other CException passes through to the handler in CreateInternal.
    strm->Close();
    return false;
}

} // namespace NDcm
