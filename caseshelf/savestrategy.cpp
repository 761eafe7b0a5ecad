/*
 * Saves patients, studies or parts of them into a DICOM file set: object files go into folders
 * chosen by the layout, and a tree of directory records grows beside them until it is written as
 * the DICOMDIR. A public save ends in SaveIODs, which walks a CPosition through the image series
 * and then the non-image objects; CreateNodeIOD writes or takes over a file before adding its
 * record. The record tree, the file marks, the UID tables and the quota are members shared by
 * these steps, so the order matters: old files are listed first, object files are synced next,
 * then the index is replaced, and old files and move sources go last. A save that ends early
 * leaves its move journal open, and the destructor rolls it back.
 */
#include "caseshelf/savestrategy.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/guidts.h"
#include "basecraft/sysutil.h"
#include "caseshelf/datafile.h"
#include "caseshelf/iconmaker.h"
#include "caseshelf/movejournal.h"
#include "caseshelf/storepath.h"
#include "caseshelf/tempdatafilename.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/loadiod.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"
#include "platform/fileops.h"
#include "platform/filesync.h"
#include "platform/lasterror.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/element.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"

namespace NCaseShelf {

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

constexpr NDcm::CTag kIconImageSequence{0x0088, 0x0200};
constexpr NDcm::CTag kNumberOfFrames{0x0028, 0x0008};

// Set once at start-up; read by every strategy made later.
CSize g_defaultIconSize(0, 0);
// Whether the private elements of the store may reach a DICOMDIR; read
// from the settings at the first construction.
bool g_privateAllowed = true;
// Set before the key is opened, so a key that cannot be opened leaves the default of true in force
// and is not tried again.
bool g_registryRead = false;

void ReadSettingsOnce() {
    if (g_registryRead) return;
    g_registryRead = true;
    CGKey key;
    if (key.OpenVestral(L"DICOM", false, false))
        g_privateAllowed = key.GetTagBool(L"IHEAllowPrivateTagsInDicomdir", true, true);
}

const NDcm::CTag tagPixelData{0x7FE0, 0x0010};

} // namespace

// ---- position ---------------------------------------------------------------------------

const CDSeries* CPosition::GetSeries() const {
    // Once the image part is done m_series equals the series count, so null here is also the
    // normal state while the non-image objects are being saved.
    if (!m_study || m_series < 0 || m_series >= m_study->GetSeriesCount()) return nullptr;
    return m_study->GetSeries(m_series);
}

int CPosition::GetNonImageIODCount() const {
    if (!m_study) return 0;
    return m_study->GetPresentationStateCount() + m_study->GetStructuredReportCount() + m_study->GetKeyNoteCount() +
           m_study->GetOtherIODCount();
}

// m_object runs through four lists laid end to end: presentation states, reports, key notes,
// others. With 2 states, 1 report and 3 notes, index 4 becomes 2 after the states and 1 after the
// report, which is key note 1. SaveStudy's loop relies on GetNonImageIODCount summing the same
// four lists.
CDNonImageIOD* CPosition::GetNonImageIOD() const {
    if (!m_study || m_object < 0) return nullptr;
    int i = m_object;
    if (i < m_study->GetPresentationStateCount()) return m_study->GetPresentationState(i);
    i -= m_study->GetPresentationStateCount();
    if (i < m_study->GetStructuredReportCount()) return m_study->GetStructuredReport(i);
    i -= m_study->GetStructuredReportCount();
    if (i < m_study->GetKeyNoteCount()) return m_study->GetKeyNote(i);
    i -= m_study->GetKeyNoteCount();
    if (i < m_study->GetOtherIODCount()) return m_study->GetOtherIOD(i);
    return nullptr;
}

// m_object counts images while m_series is below the series count and non-image objects after
// that, so both must stand at their ends; a position without a study counts as finished.
bool CPosition::IsAtEnd() const {
    return !m_study || (m_series == m_study->GetSeriesCount() && m_object == GetNonImageIODCount());
}

bool operator==(const CPosition& a, const CPosition& b) {
    return a.m_study == b.m_study && a.m_series == b.m_series && a.m_object == b.m_object;
}

// ---- construction -----------------------------------------------------------------------

CSaveStrategy::CSaveStrategy(CString path, EType type, CString fileSetID)
    : m_type(type), m_mask(CBitMaskT<NDDicomIOD::EType>::FromBits(~0UL)),
      m_layout(static_cast<EFileSetType>(type), path), m_dir(m_layout.GetStudyFolder()),
      m_path(m_layout.GetStudyFolder()), m_iconSize(g_defaultIconSize) {
    // The free-name search tries names one after the other, for every file.
    m_layout.IndexFolders();
    // A caller's file set ID is taken over for a foreign set alone; for the other types it is
    // ignored and the type's own ID is used.
    m_dir.SetFileSetID(type == typeForeign && !fileSetID.IsEmpty() ? fileSetID : GetFileSetID(type));
    ReadSettingsOnce();
    // A move into the folder that was cut short ends before anything else happens there.
    CMoveJournal::Recover(m_path);
}

// The net under every early return of a save: whatever Finish has not closed is taken back here.
CSaveStrategy::~CSaveStrategy() { RollBackMoves(); }

void CSaveStrategy::SetDefaultIconImageSize(CSize size) { g_defaultIconSize = size; }

// Must be called before the save, because its result decides between linking and copying in
// CopyOrMoveFile. An open journal is rolled back before its object is replaced; the new one is not
// opened until SaveIODs calls Begin.
void CSaveStrategy::EnableMoveSrc() {
    RollBackMoves();
    m_moves = std::make_unique<CMoveJournal>(m_path);
}

// Files moved in by a save that did not finish are the sources' alone again.
void CSaveStrategy::RollBackMoves() {
    if (m_moves && m_moves->IsOpen()) m_moves->RollBack();
}

// The record lengths added to the quota and the final write both ask here, so the bytes counted
// follow the same rule on private elements as the bytes written.
bool CSaveStrategy::PrivateInFinal() const { return m_layout.WritesPrivateElements(true, g_privateAllowed); }

// ---- the save ---------------------------------------------------------------------------

bool CSaveStrategy::SavePatient(const CDPatient& patient, ILockBeforeFinishSave* lock, COstrelTick timeout) {
    // A patient without studies is reported as a failure. The first study that fails ends the
    // loop, and the later ones are not tried.
    if (patient.GetStudyCount() == 0) return false;
    for (int i = 0; i < patient.GetStudyCount(); ++i)
        if (!SaveStudy(*patient.GetStudy(i), lock, timeout)) return false;
    return true;
}

bool CSaveStrategy::SaveStudy(const CDStudy& study, ILockBeforeFinishSave* lock, COstrelTick timeout) {
    CPosition position(&study, false);
    return SaveIODs(&position, lock, timeout);
}

// Saves what the position still holds, or one step of it, and moves the position forward. For a
// step or a foreign set, true means that the objects are stored but the final index is not
// written: that is left to WriteDicomDir.
bool CSaveStrategy::SaveIODs(CPosition* position, ILockBeforeFinishSave* lock, COstrelTick timeout) {
    const bool step = position->IsStep();
    // Steps of one save share their marks and UIDs: duplicates are found
    // across steps and the old files listed at the first step still go.
    if (!step || (position->m_series == 0 && position->m_object == 0)) {
        // Cleared at the start of a save and not at its end, so RefusesFile's list can still be
        // read after the save returns.
        m_marks.Clear();
        m_seriesUIDs.clear();
        m_instanceUIDs.clear();
        m_refused.clear();
        // The journal of the moves starts before the folder or its index
        // changes, and runs until an index names the files moved in.
        if (m_moves && !m_moves->IsOpen() && !m_moves->Begin()) return false;
    }
    const CDStudy* study = position->GetStudy();
    if (!study) return false;
    const CDDicomIOD* first = study->GetFirstIOD();
    if (!first) {
        LogIf(NGEventLog::Error, 11368,
              [&] { return CMessage(L"%1: study holds no DICOM object, nothing saved") << m_path; });
        return false;
    }
    CNode* root = m_dir.GetRootNode();
    CNode* patientRecord = nullptr;
    const CDContainerImpl* patient = study->GetPatient();
    // An empty record tree means nothing has been saved through this object yet, so the folder is
    // checked and prepared once, here.
    if (root->GetChildCount() == 0) {
        // A study folder may already hold files, which are sorted out through the marks; the other
        // types must start in an empty folder, hidden leftovers of another set included in neither
        // case by this code's own choice but by what the two listings return.
        if (m_type != typeStudy) {
            RG<CString> entries;
            NGFileUtils::GetFileList(&entries, m_path + L"/*", true, false);
            NGFileUtils::GetDirectoryList(&entries, m_path + L"/*", true);
            if (!entries.IsEmpty()) {
                LogIf(NGEventLog::Error, 11364,
                      [&] { return CMessage(L"%1: cannot update a change/foreign file") << m_path; });
                return false;
            }
        }
        if (!NGFileUtils::CreateDirectoryW(m_path)) {
            LogIf(NGEventLog::Error, 11365,
                  [&] { return CMessage(L"%1: failed to create root directory for save") << m_path; });
            return false;
        }
        // Must run before the first new file is written, or the save's own files would be listed
        // among the old ones that DeleteMarked clears.
        m_marks.MarkOldFiles(m_path);
        patientRecord = CreateNodeContainer(NDcm::CDicomDirRecordType::GetInstancePatient(), root, patient, first);
        if (!patientRecord) return false;
        if (step) WriteProvisionalDicomDir();
    } else if (m_type == typeForeign) {
        // A foreign set gets a further patient record from a call that finds the tree filled,
        // where the other types reuse their single one.
        patientRecord = CreateNodeContainer(NDcm::CDicomDirRecordType::GetInstancePatient(), root, patient, first);
        if (!patientRecord) return false;
    } else if (root->GetChildCount() == 1) {
        // A later call goes on under the patient record made by the first one; SaveStudy then
        // looks up the study by its UID below it.
        patientRecord = root->GetChild(0);
    } else {
        LogIf(NGEventLog::Error, 11366, [&] { return CMessage(L"%1: cannot save multiple studies") << m_path; });
        return false;
    }
    // Measured before the object files are written, so that the quota checks made for them already
    // count the index.
    if (!step && !WriteProvisionalDicomDir()) return false;
    // The object files reach the device together, before any index names
    // them and before the save answers.
    NPlat::CSyncBatch syncs;
    if (!SaveStudy(*position, patientRecord, m_layout.GetDataRoot())) return false;
    if (!syncs.Flush()) {
        LogIf(NGEventLog::Error, 11373, [&] { return CMessage(L"%1: failed to save IOD") << m_path; });
        return false;
    }
    // Taken after the slow part, so the lock is held for the index alone. When it cannot be had
    // the final index is not written, and files moved in go back when this object rolls its
    // journal back.
    if (lock && !lock->Lock(timeout)) return false;
    return step || m_type == typeForeign || WriteDicomDir();
}

// Writes the record tree as it stands to learn its size in bytes, which becomes the quota's
// starting figure for the index; the records added later are added to it by their calculated
// length.
bool CSaveStrategy::WriteProvisionalDicomDir() {
    const bool wholeSets = m_layout.WritesPrivateElements(false, g_privateAllowed);
    CString written;
    bool ok = false;
    if (!IsFileExistent(m_path)) {
        ok = m_dir.Write(wholeSets);
        written = m_dir.GetPathName();
    } else {
        // The folder's index stays until the complete new one replaces it;
        // the provisional one is written aside only to measure it.
        CTempDataFileName aside;
        if (aside.Create(m_path) && NGFileUtils::CreateDirectoryW(aside)) {
            // The directory object is pointed at the temporary folder for this one write. Its path
            // name is read before the root is set back, since it follows the root, and without the
            // reset the final index would be written into a folder that is deleted below.
            m_dir.SetDirRoot(aside);
            ok = m_dir.Write(wholeSets);
            written = m_dir.GetPathName();
            m_dir.SetDirRoot(m_path);
        }
        unsigned long long size = 0;
        CStoreQuota exact;
        ok = ok && exact.GetFileSize(&size, written);
        if (ok) m_quota.SetDicomDirBytes(size);
        // Runs after a failed write too, so a half-written index does not stay behind; the size
        // has been read by now.
        if (!aside.IsEmpty()) NCaseShelf::DeleteDirectory(aside);
        return ok;
    }
    unsigned long long size = 0;
    CStoreQuota exact;
    if (!ok || !exact.GetFileSize(&size, written)) return false;
    m_quota.SetDicomDirBytes(size);
    return true;
}

// Moves the position through the series and then the non-image objects. Its fields are changed as
// objects are stored, so after a failure they point at the object or series that failed.
bool CSaveStrategy::SaveStudy(CPosition& position, CNode* patientRecord, const CString& dataRoot) {
    (void)dataRoot; // the layout knows the data root of its kind of set
    const CDStudy* study = position.GetStudy();
    CNode* studyRecord = patientRecord->FindChild(study->GetInstanceUID());
    const CString studyFolder = m_layout.CreateStudyFolder();
    if (studyFolder.IsEmpty()) return false;
    if (!studyRecord)
        studyRecord = CreateNodeContainer(NDcm::CDicomDirRecordType::GetInstanceStudy(), patientRecord, study,
                                          study->GetFirstIOD());
    while (position.m_series < study->GetSeriesCount()) {
        if (!SaveSeries(position, studyRecord, studyFolder)) return false;
        // A finished series, or one without images, hands over to the next. The reset to 0 also
        // makes m_object ready to count non-image objects once the last series is done.
        if (position.m_object == study->GetSeries(position.m_series)->GetImageCount()) {
            ++position.m_series;
            position.m_object = 0;
        }
        // A step ends here even after the last series, so the non-image objects wait for the next
        // call.
        if (position.IsStep()) return true;
    }
    // These go together in one call, in a step as well.
    while (position.m_object < position.GetNonImageIODCount()) {
        if (!SaveNonImageIOD(position, studyRecord, studyFolder)) return false;
        ++position.m_object;
    }
    return true;
}

bool CSaveStrategy::SaveSeries(CPosition& position, CNode* studyRecord, const CString& studyFolder) {
    const CDSeries* series = position.GetSeries();
    if (!series) return false;
    // A series without images gets neither a record nor a folder, and counts as done.
    if (series->GetImageCount() == 0) return true;
    const CGUID uid = series->GetInstanceUID();
    if (!CheckSeriesUID(uid, series->GetModality(), false) || !studyRecord) return false;
    CNode* seriesRecord = studyRecord->FindChild(uid);
    if (!seriesRecord)
        seriesRecord = CreateNodeContainer(NDcm::CDicomDirRecordType::GetInstanceSeries(), studyRecord, series,
                                           series->GetFirstIOD());
    if (!seriesRecord) return false;
    const CString seriesFolder = GetPathSeries(series, studyFolder);
    const CString full = GetFullPath(seriesFolder);
    if (seriesFolder.IsEmpty() || full.IsEmpty()) return false;
    if (!NGFileUtils::CreateDirectoryW(full)) {
        LogIf(NGEventLog::Error, 11372, [&] { return CMessage(L"%1: failed to create directory") << full; });
        return false;
    }
    while (position.m_object < series->GetImageCount()) {
        // Saving works on the object itself: DoSaveIOD may save it to a new file, link it or roll
        // it back, hence the cast.
        auto* image = const_cast<CDImage*>(series->GetImage(position.m_object));
        // An image that needs no saving is passed over but still counted, so the index given to
        // the file naming stays its place in the series.
        if (IsSaveRequired(image) && !SaveImageIOD(image, seriesRecord, seriesFolder, position.m_object)) return false;
        ++position.m_object;
        if (position.IsStep()) return true;
    }
    return true;
}

// Records that a file was already read and which instance it held, so RefusesFile can skip opening
// it. Both sides normalise the path, or the lookup would miss.
void CSaveStrategy::NoteReadFile(const CString& file, const CGUID& instanceUID) {
    m_readFiles[NGFileUtils::GetNormalizedPath(file)] = instanceUID;
}

// True when the object's file cannot be indexed as the instance it is said to be. Objects without
// a file, or whose data status is not unchanged, are let through without a look at the file.
bool CSaveStrategy::RefusesFile(const CDDicomIOD* object) {
    if (object->GetURL().IsEmpty() || object->GetDataStatus() != NDcm::dataUnchanged) return false;
    const CString file = NGFileUtils::GetNormalizedPath(object->GetURL());
    const auto read = m_readFiles.find(file);
    // The noted UID must match as well: a file noted under another instance is opened and read
    // again.
    if (read != m_readFiles.end() && read->second == object->GetInstanceUID()) return false;
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    NDcm::CSet set;
    // Read as the store's index reads it, up to the pixel data.
    const bool reads = strm.Open(file) && strm.ReadPart10Header(&info, nullptr) &&
                       strm.ReadSet(&set, 0xFFFFFFFF, NDcm::tagPixelData) &&
                       set.GetUID(NDcm::tagSOPInstanceUID) == object->GetInstanceUID() &&
                       set.GetUID(NDcm::tagStudyInstanceUID).IsValid();
    if (reads) return false;
    LogIf(NGEventLog::Error, 11380, [&] {
        return CMessage(L"%1: not a DICOM object of instance %2 that the store can index: not saved") << file
               << object->GetInstanceUID().ToString();
    });
    // The callers treat a refusal as success, so one bad file is left out and the rest of the
    // study is still saved; this list is what tells which ones were left out.
    m_refused.push_back(file);
    return true;
}

bool CSaveStrategy::SaveImageIOD(CDImage* image, CNode* seriesRecord, const CString& seriesFolder, int index) {
    if (RefusesFile(image)) return true;
    CGUID transferSyntax = image->GetTransferSyntax();
    if (!transferSyntax.IsValid()) transferSyntax = NDcm::uidTSExplicitLittleEndian;
    CString full;
    const CString path = GetPathIOD(image, seriesFolder, CString(), index, &full);
    if (path.IsEmpty()) return false;
    CNode* record = CreateNodeIOD(image, transferSyntax, seriesRecord, path, full);
    if (!record) return false;
    if (m_iconSize != CSize(0, 0)) AddIconImage(image, record);
    // Counted after the icon is in place, so that its bytes are part of the record's length.
    m_quota.AddDicomDirBytes(record->CalculateLength(PrivateInFinal()));
    return true;
}

void CSaveStrategy::AddIconImage(const CDImage* image, CNode* record) const {
    NDcm::CSet& set = record->GetSet();
    // An icon copied from the image as a key is kept unless icons are forced.
    if (!m_forceIcons && set.FindValue(kIconImageSequence)) return;
    // A program that cannot draw installs no maker: its saves add no icons.
    const IconMaker maker = GetIconMaker();
    if (!maker) return;
    std::unique_ptr<NDcm::CSet> icon = maker(image, m_iconSize);
    // An image that cannot be drawn gets no icon (logged where it failed).
    if (!icon) return;
    auto sequence = std::make_unique<NDcm::CSequence>();
    sequence->InsertSet(0, std::move(icon));
    set.InsertValue(kIconImageSequence, std::move(sequence));
}

bool CSaveStrategy::SaveNonImageIOD(CPosition& position, CNode* studyRecord, const CString& studyFolder) {
    CDNonImageIOD* object = position.GetNonImageIOD();
    if (!object) return false;
    // A refused or unneeded object leaves before the UID checks, so it neither claims a series UID
    // nor creates a series record.
    if (!IsSaveRequired(object) || RefusesFile(object)) return true;
    const CGUID seriesUid = object->GetUID(NDcm::tagSeriesInstanceUID);
    const CString modality = object->GetModality();
    if (!CheckSeriesUID(seriesUid, modality, true) || !studyRecord) return false;
    CNode* seriesRecord = studyRecord->FindChild(seriesUid);
    // No container is at hand for these series, so the record is made from the first object saved
    // in it; later objects with the same series UID find it and share it.
    if (!seriesRecord)
        seriesRecord =
            CreateNodeContainer(NDcm::CDicomDirRecordType::GetInstanceSeries(), studyRecord, nullptr, object);
    if (!seriesRecord) return false;
    CString full;
    const CString path = GetPathIOD(object, studyFolder, modality, position.m_object, &full);
    if (path.IsEmpty()) return false;
    // This syntax applies when the file is written afresh. For a file taken over as it is,
    // CreateNodeIOD puts the file's own syntax in the record.
    CNode* record = CreateNodeIOD(object, NDcm::uidTSExplicitLittleEndian, seriesRecord, path, full);
    if (!record) return false;
    m_quota.AddDicomDirBytes(record->CalculateLength(PrivateInFinal()));
    return true;
}

// Stores the object's file where one is needed, then adds its record under the parent. Null fails
// the whole save, and the file may then already be in the folder without a record.
CSaveStrategy::CNode* CSaveStrategy::CreateNodeIOD(CDDicomIOD* object, const CGUID& transferSyntax, CNode* parent,
                                                   const CString& path, const CString& full) {
    // Checked before the file is written, so a duplicate instance costs no disk space.
    if (!CheckInstanceUID(object->GetInstanceUID())) return nullptr;
    CGUID recordSyntax = transferSyntax;
    const NDcm::CDicomDirRecordType* type = NDcm::CDicomDirRecordType::FindInstanceFromUID(object->GetClassUID());
    if (!type) return nullptr;
    // Pixel data replaced in memory is not in the object's old file, so copying that file would
    // store the wrong pixels; foreign sets are written afresh as well.
    const bool forceFull = m_type == typeForeign || object->IsValueOverridden(tagPixelData);
    CString fileId;
    bool written = false;
    // A store's image record carries the frame count, or lists it among the
    // absent keys, so that a load cuts the study's stacks without reading
    // every image's file.
    const bool framesInRecord = m_type != typeForeign && object->GetType() == NDDicomIOD::typeImage;
    // In a change set an object that was changed but not created skips this block: no file is
    // stored, its file ID stays empty, and its overridden values travel in the record alone.
    if (IsFullSaveRequired(object) || forceFull) {
        if (!DoSaveIOD(path, full, object, transferSyntax, forceFull, &written)) return nullptr;
        // Its header costs little beside the save, and is read once: the
        // record gives the count from then on.
        if (framesInRecord) object->FindValue(kNumberOfFrames);
        // A file taken over keeps its encoding, and its record must name
        // that one: a reader decodes the file by it.
        if (!written && object->GetType() != NDDicomIOD::typeImage && object->GetLoader()) {
            const CGUID own = object->GetLoader()->LoadPart10Info().m_transferSyntaxUID;
            if (own.IsValid()) recordSyntax = own;
        }
        unsigned long long size = 0;
        // Asked through the object's URL, which must by now name the stored file, whether that was
        // written, copied, linked or kept.
        if (!m_quota.GetFileSize(&size, object->GetURL())) return nullptr;
        m_quota.AddBytesInUse(size);
        fileId = path;
        fileId.MakeUpper();
    }
    // Values changed in memory reach the store through the record only
    // where the file does not hold them: a file written afresh does, and a
    // record of a report or note would else carry its whole content tree.
    RG<NDcm::CTag> extra;
    if (!forceFull && !written) object->GetOverrideTags(&extra);
    if (framesInRecord && object->IsValueAtHand(kNumberOfFrames)) extra.Add(kNumberOfFrames);
    bool charsetFound = true;
    std::unique_ptr<NDcm::CSet> set = m_layout.MakeRecordSet(*type, object, extra, nullptr, &charsetFound);
    if (!charsetFound)
        LogIf(NGEventLog::Error, 13375, [&] {
            return CMessage(L"%1: unable to find an applicable character set for IOD")
                   << object->GetInstanceUID().ToString();
        });
    CompleteRecordKeys(*type, *object, set.get());
    CNode* record = m_dir.AddNodeWithSet(*type, parent, std::move(set));
    if (!record) return nullptr;
    NDcm::PART10INFO info;
    info.m_sopClassUID = object->GetClassUID();
    info.m_sopInstanceUID = object->GetInstanceUID();
    info.m_transferSyntaxUID = recordSyntax;
    record->SetPart10Info(fileId, info);
    return record;
}

// The keys are completed on a copy and only the tags that the set lacks are brought back, so a
// value that MakeRecordSet put there is not replaced by the object's.
void CSaveStrategy::CompleteRecordKeys(const NDcm::CDicomDirRecordType& type, const CDDicomIOD& object,
                                       NDcm::CSet* set) {
    NDcm::CSet completed;
    completed.Copy(*set);
    m_dir.CompleteKeys(type, *object.GetSet(), &completed);
    for (const NDcm::CElement& element : completed)
        if (!set->FindValue(element.GetTag())) set->InsertValueFromSet(element.GetTag(), element.GetValue(), nullptr);
}

CSaveStrategy::CNode* CSaveStrategy::CreateNodeContainer(const NDcm::CDicomDirRecordType& type, CNode* parent,
                                                         const CDContainerImpl* container, const CDDicomIOD* source) {
    if (!parent) return nullptr;
    RG<NDcm::CTag> extra;
    // Passed on as extra tags, so the record can tell what the container is known to lack.
    if (container) extra = container->GetAbsentTags();
    bool charsetFound = true;
    std::unique_ptr<NDcm::CSet> set = m_layout.MakeRecordSet(type, source, extra, container, &charsetFound);
    if (!charsetFound)
        LogIf(NGEventLog::Error, 13376, [&] {
            return CMessage(L"%1: unable to find an applicable character set for %2")
                   << (source ? source->GetInstanceUID().ToString() : CString()) << static_cast<int>(type.GetLevel());
        });
    // The patient, study and series keys that the object they are made
    // from lacks, as for the object's own record.
    if (source) CompleteRecordKeys(type, *source, set.get());
    CNode* record = m_dir.AddNodeWithSet(type, parent, std::move(set));
    if (record) m_quota.AddDicomDirBytes(record->CalculateLength(PrivateInFinal()));
    return record;
}

// Image series ask with sameModalityAllowed false, so a UID seen before fails. Non-image objects
// share a series: a second SR object under the same UID passes, while a PR object under it fails,
// because the table keeps the modality that came first.
bool CSaveStrategy::CheckSeriesUID(const CGUID& uid, const CString& modality, bool sameModalityAllowed) {
    const auto [it, added] = m_seriesUIDs.emplace(uid, modality);
    if (added || (sameModalityAllowed && it->second == modality)) return true;
    LogIf(NGEventLog::Error, 11363, [&] {
        return CMessage(L"%1: failed to save study, found duplicate Series UID %2") << m_path << uid.ToString();
    });
    return false;
}

bool CSaveStrategy::CheckInstanceUID(const CGUID& uid) {
    if (m_instanceUIDs.insert(uid).second) return true;
    LogIf(NGEventLog::Error, 11363, [&] {
        return CMessage(L"%1: failed to save study, found duplicate Instance UID %2") << m_path << uid.ToString();
    });
    return false;
}

// Sets other than a change set take every object. A change set takes changed objects whatever
// their type, and created ones when their type's bit is in m_mask, which starts with all bits set.
bool CSaveStrategy::IsSaveRequired(const CDDicomIOD* object) const {
    if (m_type != typeChange) return true;
    const NDcm::EDataStatus status = object->GetDataStatus();
    return status == NDcm::dataChanged ||
           (status == NDcm::dataCreated && (m_mask.GetBits() & static_cast<unsigned long>(object->GetType())) != 0);
}

// Tells whether the object's file belongs in the set, as opposed to a record without a file.
bool CSaveStrategy::IsFullSaveRequired(const CDDicomIOD* object) const {
    return m_type != typeChange || object->GetDataStatus() == NDcm::dataCreated;
}

CString CSaveStrategy::GetFullPath(const CString& path) const {
    // A leading slash or backslash marks a path that is already absolute; anything else is
    // resolved by the layout.
    if (!path.IsEmpty() && (path[0] == L'/' || path[0] == L'\\')) return NGFileUtils::GetNormalizedPath(path);
    return m_layout.GetFullPath(path);
}

CString CSaveStrategy::GetPathIOD(const CDDicomIOD* object, const CString& folder, const CString& modality, int index,
                                  CString* full) const {
    // Left empty for a kept path, which tells DoSaveIOD to work out the full path itself; a newly
    // chosen name comes back with its place filled in.
    full->Empty();
    const CString kept = CStoreLayout::KeptRelativePath(m_path, object->GetURL());
    if (!kept.IsEmpty()) return kept;
    if (object->GetType() == NDDicomIOD::typeImage) return m_layout.CreateImageFile(folder, index, full);
    return m_layout.CreateNonImageFile(folder, modality, index, full);
}

// Keeps the folder the series already has when the layout can derive it from the first object's
// file and the study's path, and otherwise creates a new one.
CString CSaveStrategy::GetPathSeries(const CDSeries* series, const CString& studyFolder) const {
    const CDDicomIOD* first = series->GetFirstIOD();
    const CDStudy* study = series->GetStudy();
    const CString kept =
        first && study ? CStoreLayout::KeptSeriesFolder(study->GetPath(), first->GetURL(), studyFolder) : CString();
    return kept.IsEmpty() ? m_layout.CreateSeriesFolder(studyFolder) : kept;
}

// Tries to copy or link the object's existing file, and falls back to writing the object out.
// *written becomes true just for the second way, and CreateNodeIOD uses it to decide whether the
// file holds the values changed in memory.
bool CSaveStrategy::DoSaveIOD(const CString& path, const CString& known, CDDicomIOD* object,
                              const CGUID& transferSyntax, bool forceFull, bool* written) {
    *written = false;
    // Clears an error left by earlier work, so that a code found after a failure belongs to this
    // object.
    NPlat::SetLastError(0);
    // A new name's place was found as the name was chosen: not looked for
    // again.
    const CString full = known.IsEmpty() ? GetFullPath(path) : known;
    if (full.IsEmpty()) return false;
    if (!forceFull && !object->GetURL().IsEmpty()) {
        // Too little room ends the save here; the plain save below is a fallback for a failed copy
        // and not for a full store.
        if (UsesQuota() && !m_quota.Check(object->GetURL())) return false;
        if (CopyOrMoveFile(object, full)) return true;
        LogIf(NGEventLog::Warning, 11371,
              [&] { return CMessage(L"%1: failed to copy IOD: reverting to plain save") << full; });
    }
    if (!object->Save(full, transferSyntax)) {
        LogIf(NGEventLog::Error, 11373, [&] { return CMessage(L"%1: failed to save IOD") << full; });
        return false;
    }
    // The size of a file written afresh is not known beforehand, so it is checked afterwards, and
    // the file and the object's change are undone. The error is set last, so that the clean-up
    // calls cannot overwrite it.
    if (UsesQuota() && !m_quota.Check(full)) {
        NPlat::RemoveFile(full.ToUtf8());
        object->RollBack();
        NPlat::SetLastError(NPlat::kErrorDiskFull);
        return false;
    }
    m_marks.Mark(full, CFileMarks::actionCreated);
    *written = true;
    return true;
}

// Gives the file its name in the folder without encoding it again. False makes DoSaveIOD write the
// object out instead.
bool CSaveStrategy::CopyOrMoveFile(CDDicomIOD* object, const CString& destination) {
    const CString source = NGFileUtils::GetNormalizedPath(object->GetURL());
    // The file is already in place, as when a study is saved into its own folder again. It is
    // marked as kept, which sets it apart from the old files due for deletion.
    if (source == NGFileUtils::GetNormalizedPath(destination)) {
        m_marks.Mark(destination, CFileMarks::actionKept);
        return true;
    }
    const CString parent = NGFileUtils::GetParent(destination);
    if (!NGFileUtils::CreateDirectoryW(parent)) {
        LogIf(NGEventLog::Error, 11374, [&] { return CMessage(L"%1: failed to create directory") << parent; });
        return false;
    }
    const bool move = m_moves != nullptr;
    // The journal names the file's second name before it exists.
    if (move && !m_moves->Add(NGFileUtils::GetNormalizedPath(destination), source)) return false;
    // Fetched with the first file that needs it and reused for the following ones.
    if (!m_fileGroup) m_fileGroup = CDDicomIOD::GetSharedFileGroup();
    if (!(move ? object->LinkFileW(destination, *m_fileGroup) : object->CopyFileW(destination, *m_fileGroup)))
        return false;
    NPlat::SFileFacts facts;
    const std::string os = NGFileUtils::GetNormalizedPath(destination).ToUtf8();
    // A source from read-only media may bring its mode along. Failing to make the file writable is
    // logged as a warning, and the file still counts as stored.
    if (!NPlat::GetFileFacts(os, &facts) ||
        (!(facts.mode & NPlat::kOwnerWrite) && !NPlat::SetFileMode(os, facts.mode | NPlat::kOwnerWrite)))
        LogIf(NGEventLog::Warning, 11375,
              [&] { return CMessage(L"%1: failed to clear read-only attribute") << destination; });
    m_marks.Mark(destination, move ? CFileMarks::actionMoved : CFileMarks::actionCopied, source);
    return true;
}

// Replaces the index and then clears up. The order is commit, write, finish, delete: sources and
// old files must outlive the old index, which may still name them.
bool CSaveStrategy::WriteDicomDir() {
    const bool moving = m_moves && m_moves->IsOpen();
    // Old files are not deleted on this path, and m_finalWritten stays as it was.
    if (m_dicomDirDisabled) {
        // Without an index of its own the folder takes the files as they are.
        if (moving) m_moves->Finish();
        return true;
    }
    NGFileUtils::CreateDirectoryW(m_path);
    // Without a commit on disk, a restart could not tell that the index was replaced by this save,
    // so the write is not attempted.
    if (moving && !m_moves->Commit()) {
        LogIf(NGEventLog::Error, 11367, [&] { return CMessage(L"%1: failed to write DICOMDIR") << m_path; });
        return false;
    }
    if (!m_dir.Write(PrivateInFinal())) {
        LogIf(NGEventLog::Error, 11367, [&] { return CMessage(L"%1: failed to write DICOMDIR") << m_path; });
        return false;
    }
    m_marks.Mark(m_dir.GetPathName(), CFileMarks::actionCreated);
    m_finalWritten = true;
    // The index now names the moved files where they are: their sources go.
    if (moving) m_moves->Finish();
    // False here comes after the new index is in place and m_finalWritten is set, so it reports
    // old files left behind and not a missing index.
    if (!m_marks.DeleteMarked()) return false;
    NGFileUtils::DeleteEmptySubDirectories(m_path);
    return true;
}

} // namespace NCaseShelf
