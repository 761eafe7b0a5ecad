// NCaseShelf::CSaveStrategy: writes a study of the object model into a
// store folder as a DICOM file set. Each object's file is kept, copied,
// moved or written afresh; duplicate UIDs are refused; the DICOMDIR is
// written last, and only then do the old files it no longer names go.
// Failures are logged and reported as false; nothing throws.
#pragma once

#include "basecraft/bitmask.h"
#include "basecraft/guid.h"
#include "basecraft/ostreltick.h"
#include "basecraft/rg.h"
#include "caseshelf/filemarks.h"
#include "caseshelf/storelayout.h"
#include "caseshelf/storequota.h"
#include "modelcore/iodtype.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "tagstream/dicomdir.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class CDDicomIOD;
class CDImage;
class CDNonImageIOD;
class CDPatient;
class CDSeries;
class CDStudy;

namespace NCaseShelf {

class CMoveJournal;

// The cursor over a study's series, then its non-image objects, that a
// save advances.
class CPosition {
public:
    explicit CPosition(const CDStudy* study = nullptr, bool step = false) : m_study(study), m_step(step) {}

    const CDStudy* GetStudy() const { return m_study; }
    const CDSeries* GetSeries() const;
    int GetNonImageIODCount() const;
    // Presentation states, reports, key-object notes, then other objects.
    CDNonImageIOD* GetNonImageIOD() const;
    bool IsAtEnd() const;
    bool IsStep() const { return m_step; }

    const CDStudy* m_study;
    int m_series = 0;
    // The next image of the current series, then the next non-image object.
    int m_object = 0;
    bool m_step;
};

// Study, series and object index; the step flag is no part of a place.
bool operator==(const CPosition& a, const CPosition& b);

// Takes whatever lock the caller needs before a save rewrites the
// DICOMDIR and deletes files; false aborts the save.
class ILockBeforeFinishSave {
public:
    virtual ~ILockBeforeFinishSave() = default;
    virtual bool Lock(COstrelTick timeout) = 0;
};

class CSaveStrategy {
public:
    enum EType { typeStudy = fileSetStudy, typeChange = fileSetChange, typeForeign = fileSetForeign };
    using EAction = CFileMarks::EAction;

    // An empty file-set ID takes the type's own; only foreign sets may
    // have another.
    CSaveStrategy(CString path, EType type, CString fileSetID);
    ~CSaveStrategy();
    CSaveStrategy(const CSaveStrategy&) = delete;
    CSaveStrategy& operator=(const CSaveStrategy&) = delete;

    void SetMask(CBitMaskT<NDDicomIOD::EType> mask) { m_mask = mask; }
    void SetIconImageSize(CSize size) { m_iconSize = size; }
    CSize GetIconImageSize() const { return m_iconSize; }
    static void SetDefaultIconImageSize(CSize size);
    void ForceIconCreation(bool force) { m_forceIcons = force; }
    // No final DICOMDIR, no deletion of old files.
    void DisableDicomDir() { m_dicomDirDisabled = true; }
    // From now on source files are moved rather than copied: each gets a
    // second name in the folder, and its source goes only once the new
    // DICOMDIR names it. A save that does not finish takes the moves back
    // when the strategy goes or the next save starts; one cut short (the
    // program killed) is finished or taken back by the next strategy of
    // the folder (CMoveJournal).
    void EnableMoveSrc();
    // The file was just read whole, as a plain file, and its data set names
    // this instance and a study: an unchanged object of that instance in it
    // is taken without reading the file again to see that the store can
    // index it.
    void NoteReadFile(const CString& file, const CGUID& instanceUID);
    static CString GetFileSetID(EType type) { return CStoreLayout::GetFileSetID(type); }

    bool SavePatient(const CDPatient& patient, ILockBeforeFinishSave* lock, COstrelTick timeout);
    bool SaveStudy(const CDStudy& study, ILockBeforeFinishSave* lock, COstrelTick timeout);
    // In step mode each call handles one image or non-image object; the
    // caller writes the DICOMDIR once the position is at its end.
    bool SaveIODs(CPosition* position, ILockBeforeFinishSave* lock, COstrelTick timeout);
    bool WriteDicomDir();
    // Whether a complete DICOMDIR of this strategy is in place: from then
    // on the folder is a study, even when removing old files failed.
    bool HasFinalDicomDir() const { return m_finalWritten; }

    // ---- quota: foreign sets only -----------------------------------------------
    void SetDiskQuota(unsigned long long quota, int allocationUnit) { m_quota.SetDiskQuota(quota, allocationUnit); }
    unsigned long long GetDiskQuota() const { return m_quota.GetDiskQuota(); }
    unsigned long long GetUsedDiskSpace() const { return m_quota.GetUsedDiskSpace(); }
    unsigned long long GetDicomDirSize() const { return m_quota.GetDicomDirSize(); }

    // ---- what the last save did with the files of the folder --------------------
    int GetFilesDeleted() const { return m_marks.Count(CFileMarks::actionDelete); }
    int GetFilesCopied() const { return m_marks.Count(CFileMarks::actionCopied); }
    int GetFilesMoved() const { return m_marks.Count(CFileMarks::actionMoved); }
    int GetFilesUntouched() const { return m_marks.Count(CFileMarks::actionKept); }
    int GetFilesDelayed() const { return m_marks.Count(CFileMarks::actionDelayed); }
    int GetFilesCreated() const { return m_marks.Count(CFileMarks::actionCreated); }
    void GetDelayedDeleteFileList(RG<CString>* files) const { m_marks.GetDelayed(files); }
    // The files of unchanged objects that did not read as DICOM objects the
    // store can index (no Part 10 header, no data set, another instance
    // than the object's, no study): left out of the save, the rest saved.
    const std::vector<CString>& GetRefusedFiles() const { return m_refused; }

private:
    using CNode = NDcm::CDicomDir::CNode;

    bool SaveStudy(CPosition& position, CNode* patientRecord, const CString& dataRoot);
    bool SaveSeries(CPosition& position, CNode* studyRecord, const CString& studyFolder);
    bool SaveImageIOD(CDImage* image, CNode* seriesRecord, const CString& seriesFolder, int index);
    // The record's Icon Image Sequence of one item drawn from the image.
    void AddIconImage(const CDImage* image, CNode* record) const;
    bool SaveNonImageIOD(CPosition& position, CNode* studyRecord, const CString& studyFolder);
    // full: the file's place on disk when known already, else empty.
    CNode* CreateNodeIOD(CDDicomIOD* object, const CGUID& transferSyntax, CNode* parent, const CString& file,
                         const CString& full);
    // Puts into the record set the keys of its type that the object lacks,
    // as any DICOMDIR writer fills them (type 2 empty, type 1 derived or
    // invented, a verified report's Verification DateTime); the record's
    // absent keys still list them, so that a load takes none of them for
    // the object's. A key the object holds, if empty, stays as it holds it.
    void CompleteRecordKeys(const NDcm::CDicomDirRecordType& type, const CDDicomIOD& object, NDcm::CSet* set);
    CNode* CreateNodeContainer(const NDcm::CDicomDirRecordType& type, CNode* parent,
                               const class CDContainerImpl* container, const CDDicomIOD* source);
    bool CheckSeriesUID(const CGUID& uid, const CString& modality, bool sameModalityAllowed);
    bool CheckInstanceUID(const CGUID& uid);
    bool IsSaveRequired(const CDDicomIOD* object) const;
    bool IsFullSaveRequired(const CDDicomIOD* object) const;
    CString GetFullPath(const CString& path) const;
    // *full: the place on disk of a new name (found while the name was
    // chosen), else empty.
    CString GetPathIOD(const CDDicomIOD* object, const CString& folder, const CString& modality, int index,
                       CString* full) const;
    CString GetPathSeries(const CDSeries* series, const CString& studyFolder) const;
    // written: whether the file was written afresh rather than kept,
    // copied or moved.
    bool DoSaveIOD(const CString& path, const CString& known, CDDicomIOD* object, const CGUID& transferSyntax,
                   bool forceFull, bool* written);
    bool CopyOrMoveFile(CDDicomIOD* object, const CString& destination);
    // True, logged and named in m_refused, for an unchanged object whose
    // file does not read as the object.
    bool RefusesFile(const CDDicomIOD* object);
    // The provisional index: over the folder's DICOMDIR only where it has
    // none, so that a save that fails leaves a stored study as it was.
    bool WriteProvisionalDicomDir();
    bool UsesQuota() const { return m_type == typeForeign && m_quota.GetDiskQuota() != 0; }
    bool PrivateInFinal() const;
    void RollBackMoves();

    EType m_type;
    CBitMaskT<NDDicomIOD::EType> m_mask;
    CStoreLayout m_layout;
    NDcm::CDicomDir m_dir;
    CString m_path;
    CFileMarks m_marks;
    std::map<CGUID, CString> m_seriesUIDs;
    std::set<CGUID> m_instanceUIDs;
    CStoreQuota m_quota;
    CSize m_iconSize;
    bool m_forceIcons = false;
    // The files moved in by a save not yet final; null unless moving.
    std::unique_ptr<CMoveJournal> m_moves;
    bool m_dicomDirDisabled = false;
    std::vector<CString> m_refused;
    // NoteReadFile's files, by normalized path.
    std::map<CString, CGUID> m_readFiles;
    // The group that shares the files moved or copied in, read once.
    std::optional<CString> m_fileGroup;
    bool m_finalWritten = false;
};

} // namespace NCaseShelf
