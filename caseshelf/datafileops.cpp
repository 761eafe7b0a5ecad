/*
 * Carries studies between disk and memory as patient trees: load strategies or the Part 10 reader
 * build a tree, merging happens in memory, and a save strategy writes the result. Disk contents of
 * a stored study are therefore not rewritten until loading, checking and merging have succeeded.
 * Conversion first finishes interrupted moves, then groups the files by study, and only then
 * writes a new folder for each group.
 */
#include "caseshelf/datafileops.h"

#include "caseshelf/movejournal.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/guidgen.h"
#include "basecraft/ostreltick.h"
#include "basecraft/resourcenotfound.h"
#include "caseshelf/datafile.h"
#include "caseshelf/loadstrategy.h"
#include "caseshelf/savestrategy.h"
#include "caseshelf/tempdatafilename.h"
#include "modelcore/containedfile.h"
#include "modelcore/fileutil.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"
#include "tagstream/servicetable.h"

#include <map>
#include <vector>

namespace NCaseShelf {

namespace {

using NGEventLog::CMessage;
using NGEventLog::LogIf;

const COstrelTick kNoLimit = COstrelTick(INFINITE_TICK);

// Accepts a tree whose images are all in a transfer syntax the services
// accept for their class.
class CTSChecker : public CDTreeVisitor {
public:
    // One matching entry is enough for an image. False refuses the image, and with it the file the
    // tree was read from.
    bool OnImage(CDImage* image) override {
        try {
            const RG<CGUID>& accepted = NDcm::GetTSTable(image->GetClassUID());
            const CGUID ts = image->GetTransferSyntax();
            for (const CGUID& uid : accepted)
                if (uid == ts) return true;
        } catch (CGResourceNotFoundException&) {}
        // Reached for an unlisted transfer syntax and also when a lookup throws because the class
        // has no table: an unknown class is refused, not an error.
        return false;
    }
};

// The patient tree of one Part 10 file; null when it holds no object. A
// plain file whose data set names the object's instance and a study is
// noted in read: the save need not read it again to know that the store
// can index it.
std::unique_ptr<CDPatient> ReadPatient(const CString& file, const NDcm::CCharsetInfo* charset,
                                       std::map<CString, CGUID>* read) {
    NDFileUtil::SFileKeys keys;
    std::unique_ptr<CDPatient> patient = NDFileUtil::CreateInstancePatient(file, charset, &keys);
    if (patient && keys.studyUID.IsValid() && !CContainedFile::IsContained(file)) (*read)[file] = keys.instanceUID;
    return patient;
}

// Stands for the whole patient when trees are compared, as only the first study is looked at.
// Without a study it is a default CGUID.
CGUID FirstStudyUID(const CDPatient& patient) {
    return patient.GetStudyCount() ? patient.GetStudy(0)->GetInstanceUID() : CGUID();
}

} // namespace

std::unique_ptr<CDPatient> CDataFile::LoadFile(CString path, const RG<CGUID>& seriesUIDs, const RG<CGUID>& iodUIDs,
                                               bool, bool) {
    return CLoadStrategy(path, false, true).Load(seriesUIDs, iodUIDs);
}

std::unique_ptr<CDPatient> CDataFile::LoadFile(CString path, const RG<CGUID>& seriesUIDs, const RG<CGUID>& iodUIDs,
                                               bool flag) {
    return LoadFile(path, seriesUIDs, iodUIDs, flag, true);
}

bool CDataFile::SaveFile(CString* path, const RG<CGUID>&, CDStudy* study, CProgressCtrl*) {
    if (!study) return false;
    // A given path is used as it stands unless a study already occupies it. Otherwise a new name
    // is made and handed back through path, so the caller must read path again afterwards.
    if (path->IsEmpty() || IsFileExistent(*path)) {
        const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
        if (!uid.IsValid()) {
            LogIf(NGEventLog::Error, 11355, CMessage(L"could not create new UID for file"));
            return false;
        }
        // The new folder goes beside the old one, and m_root serves only when the path has no
        // parent: a taken "/a/b" becomes "/a/" plus the UID, while an empty path with root
        // "/store" becomes "/store/" plus the UID.
        const CString parent = NGFileUtils::GetParent(*path);
        *path = (m_root.IsEmpty() || !parent.IsEmpty() ? parent : m_root) + L"/" + uid.ToString();
    }
    return CSaveStrategy(*path, CSaveStrategy::typeStudy, CString()).SaveStudy(*study, nullptr, kNoLimit);
}

// Both sides are loaded completely and the result goes back to studyPath. The update itself is not
// removed here.
bool MergeFiles(CString studyPath, CTempDataFileName* update, bool updateIsChange, CGSecurity*) {
    std::unique_ptr<CDPatient> stored = CLoadStrategy(studyPath, false, true).LoadAll();
    if (!stored || stored->GetStudyCount() == 0) {
        LogIf(NGEventLog::Error, 11346, [&] { return CMessage(L"%1: could not load data (new format)") << studyPath; });
        return false;
    }
    const CString updatePath = *update;
    std::unique_ptr<CDPatient> changes = CLoadStrategy(updatePath, updateIsChange, true).LoadAll();
    if (!changes || changes->GetStudyCount() == 0) {
        LogIf(NGEventLog::Error, 11347,
              [&] { return CMessage(L"%1: could not load update file data (new format)") << updatePath; });
        return false;
    }
    // Only parts of the same study may be combined, so this has to come before Merge changes the
    // stored tree.
    if (FirstStudyUID(*stored) != FirstStudyUID(*changes)) {
        LogIf(NGEventLog::Error, 11348,
              [&] { return CMessage(L"%1: could not append data, study UIDs did not match") << studyPath; });
        return false;
    }
    if (!stored->Merge(changes.get())) {
        LogIf(NGEventLog::Error, 11349, [&] { return CMessage(L"%1: failed to append data") << studyPath; });
        return false;
    }
    // The first write to the stored study; each failure above returns with its folder as it was.
    return CSaveStrategy(studyPath, CSaveStrategy::typeStudy, CString())
        .SaveStudy(*stored->GetStudy(0), nullptr, kNoLimit);
}

// A file that cannot be used goes into failed and the rest carry on, so true can come with a
// non-empty failed. False means that a UID could not be made or a save failed.
bool ConvertDicomPart10Files(RG<CString>* created, RG<CString>* failed, const RG<CString>& files, CString folder,
                             const NDcm::CCharsetInfo* charset) {
    // Moves into the store that a killed program left half done end first.
    CMoveJournal::RecoverAll(folder);
    // Holds one patient per study UID: files of studies A, B and A give two entries, with the
    // third file merged into the first.
    std::vector<std::unique_ptr<CDPatient>> patients;
    std::map<CString, CGUID> read;
    for (const CString& file : files) {
        std::unique_ptr<CDPatient> patient = ReadPatient(file, charset, &read);
        if (!patient) {
            LogIf(NGEventLog::Error, 11350,
                  [&] { return CMessage(L"%1: failed to read file as DICOM Part 10") << file; });
            failed->Add(file);
            continue;
        }
        CTSChecker checker;
        // Checked before grouping, so a refused file never reaches a tree that will be saved.
        if (!checker.VisitPatient(patient.get())) {
            LogIf(NGEventLog::Error, 11351, [&] { return CMessage(L"%1: transfer syntax was not accepted") << file; });
            failed->Add(file);
            continue;
        }
        const CGUID studyUid = FirstStudyUID(*patient);
        CDPatient* same = nullptr;
        for (const auto& p : patients)
            if (FirstStudyUID(*p) == studyUid) {
                same = p.get();
                break;
            }
        if (!same) {
            patients.push_back(std::move(patient));
            continue;
        }
        CDStudy* source = patient->GetStudy(0);
        if (!same->GetStudy(0)->Merge(source)) {
            LogIf(NGEventLog::Error, 11352, [&] { return CMessage(L"%1: failed to merge study") << file; });
            failed->Add(file);
        } else if (source->GetFirstIOD()) {
            // Merge has succeeded, yet an object is still in source: it was not taken over because
            // the study already has its UID. The file is reported, and the merged study is still
            // saved.
            LogIf(NGEventLog::Warning, 11353,
                  [&] { return CMessage(L"%1: failed to merge into study due to duplicate UID") << file; });
            failed->Add(file);
        }
    }
    for (const auto& patient : patients) {
        const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_FILE);
        if (!uid.IsValid()) return false;
        const CString target = NGFileUtils::GetNormalizedPath(folder) + L"/" + uid.ToString();
        bool saved = false;
        bool indexed = false;
        {
            // The scope ends the strategy's life before DeleteDirectory may run on its target,
            // which is why both results are copied out first.
            CSaveStrategy save(target, CSaveStrategy::typeStudy, CString());
            save.EnableMoveSrc();
            // Gets the notes for all files read, including those of other patients and refused
            // ones; it must be told before SavePatient, which can then make use of them.
            for (const auto& [file, instanceUID] : read) save.NoteReadFile(file, instanceUID);
            saved = save.SavePatient(*patient, nullptr, kNoLimit);
            indexed = save.HasFinalDicomDir();
        }
        // Once its DICOMDIR is in place the folder holds the moved files:
        // it is a study, whatever failed after. Before, the files went back
        // and what is left of the folder is nobody's.
        if (saved || indexed) created->Add(target);
        if (!saved) {
            // Three outcomes: saved is reported as created; indexed but not saved is reported too,
            // and the folder kept; neither means the folder is removed.
            if (!indexed) DeleteDirectory(target);
            LogIf(NGEventLog::Error, 11354, CMessage(L"failed to save patient"));
            // Later patients are not tried, and folders already listed in created stay.
            return false;
        }
    }
    return true;
}

} // namespace NCaseShelf
