#include "caseshelf/loadstrategy.h"

#include "basecraft/eventlog.h"
#include "caseshelf/storelayout.h"
#include "caseshelf/storepath.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "platform/fileops.h"
#include "platform/processors.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>

namespace NCaseShelf {

namespace {

using NDcm::CDicomDirRecordType;
using NGEventLog::CMessage;

constexpr NDcm::CTag tagReferencedFileID{0x0004, 0x1500};
constexpr NDcm::CTag tagIconImageSequence{0x0088, 0x0200};
// A series' records are made into objects on several threads from this
// many on, this many or more a thread.
constexpr std::size_t kRecordsPerPart = 64;
constexpr unsigned kMakerThreads = 8;

bool Listed(const RG<CGUID>& uids, const CGUID& uid) { return std::find(uids.begin(), uids.end(), uid) != uids.end(); }

// The record's set without the store's private elements, which go to the
// lists. What a record holds of a key its object lacked (listed absent) was
// filled in for the directory's readers: not a value of the object, nor of
// its patient, study or series.
std::unique_ptr<NDcm::CSet> RecordSet(const NDcm::CDicomDir::CNode& node, RG<CGUID>* removed, RG<NDcm::CTag>* absent) {
    auto set = std::make_unique<NDcm::CSet>();
    node.GetNodeInfo(set.get(), nullptr, nullptr);
    ExtractSpecialItems(removed, absent, set.get());
    for (const NDcm::CTag tag : *absent) set->RemoveValue(tag);
    return set;
}

// The File ID as the record holds it: the toolkit hands out only IDs of
// the strict media form, which the store's own ".DCM" names are not.
CString RawFileID(const NDcm::CDicomDir::CNode& node) { return node.GetSet().GetString(tagReferencedFileID); }

int SeriesNumberOrZero(const CDSeries& series) {
    int number = 0;
    return series.GetSeriesNumber(&number) ? number : 0;
}

} // namespace

CLoadStrategy::CLoadStrategy(const CString& studyFolder, bool change, bool keepValuesInFile)
    : m_dicomDir(studyFolder), m_layout(fileSetStudy, m_dicomDir.GetDirRoot()), m_change(change),
      m_keepValuesInFile(keepValuesInFile) {}

CLoadStrategy::~CLoadStrategy() = default;

bool CLoadStrategy::LoadDicomDir(bool anyFileSet) {
    const CString& folder = GetPath();
    // What the disk held at an earlier load may have changed since.
    m_plainFolders = NStorePath::CPlainFolders();
    if (!m_dicomDir.Read(m_keepValuesInFile)) {
        LogIf(NGEventLog::Error, 11394, [&] { return CMessage(L"%1: failed to read DICOMDIR") << folder; });
        return false;
    }
    if (anyFileSet) return true;
    const CString& id = m_dicomDir.GetFileSetID();
    const bool isChange = id == STR_FILESET_CHANGE;
    if (!isChange && id != STR_FILESET_STUDY) {
        LogIf(NGEventLog::Error, 11395, [&] { return CMessage(L"%1: study on disk is a foreign file") << folder; });
        return false;
    }
    if (!m_change && isChange) {
        LogIf(NGEventLog::Error, 11396,
              [&] { return CMessage(L"%1: study on disk is a CHANGE rather than a STUDY file") << folder; });
        return false;
    }
    if (m_change && !isChange) {
        LogIf(NGEventLog::Error, 11397,
              [&] { return CMessage(L"%1: study on disk is a STUDY rather than a CHANGE file") << folder; });
        return false;
    }
    return true;
}

bool CLoadStrategy::Query(std::vector<std::unique_ptr<NDcm::CSet>>* results, const NDcm::CSet& keys) {
    if (!m_dicomDir.HasRootNode() && !LoadDicomDir(false)) return false;
    m_dicomDir.Query(results, keys);
    return true;
}

std::unique_ptr<CDPatient> CLoadStrategy::LoadAll() { return Load(RG<CGUID>(), RG<CGUID>()); }

std::unique_ptr<CDPatient> CLoadStrategy::Load(const RG<CGUID>& series, const RG<CGUID>& objects) {
    if (!LoadDicomDir(false)) return nullptr;
    RG<const CNode*> patients;
    m_dicomDir.GetChildNodes(&patients, nullptr, &CDicomDirRecordType::GetInstancePatient());
    if (patients.GetSize() != 1) {
        LogIf(NGEventLog::Error, 11376,
              [&] { return CMessage(L"%1: DICOMDIR must contain exactly 1 patient") << GetPath(); });
        return nullptr;
    }
    RG<const CNode*> studies;
    m_dicomDir.GetChildNodes(&studies, patients[0], &CDicomDirRecordType::GetInstanceStudy());
    if (studies.GetSize() != 1) {
        LogIf(NGEventLog::Error, 11377,
              [&] { return CMessage(L"%1: DICOMDIR must contain exactly 1 study") << GetPath(); });
        return nullptr;
    }
    return LoadPatient(studies[0], series, objects);
}

std::unique_ptr<CDPatient> CLoadStrategy::LoadForeign(const CGUID& study, const RG<CGUID>& series,
                                                      const RG<CGUID>& objects) {
    if (!LoadDicomDir(true)) return nullptr;
    RG<CNode*> found;
    m_dicomDir.FindStudyNodes(&found, study);
    if (found.IsEmpty()) {
        LogIf(NGEventLog::Error, 11378,
              [&] { return CMessage(L"%1: failed to find study %2 in DICOMDIR") << GetPath() << study.ToString(); });
        return nullptr;
    }
    if (found.GetSize() > 1)
        LogIf(NGEventLog::Warning, 11379, [&] {
            return CMessage(L"%1: duplicate study entry for %2 - merging studies") << GetPath() << study.ToString();
        });
    std::unique_ptr<CDPatient> result;
    for (const CNode* node : found) {
        std::unique_ptr<CDPatient> patient = LoadPatient(node, series, objects);
        if (!patient) return nullptr;
        if (!result) {
            result = std::move(patient);
        } else if (!result->Merge(patient.get())) {
            LogIf(NGEventLog::Error, 11381, [] { return CMessage(L"merging studies failed"); });
            return nullptr;
        }
    }
    return result;
}

std::unique_ptr<CDPatient> CLoadStrategy::LoadSingleSeries(const CGUID& series) {
    return LoadSeries(RG<CGUID>{series});
}

std::unique_ptr<CDPatient> CLoadStrategy::LoadIOD(const CGUID& object) { return LoadIODs(RG<CGUID>{object}); }

std::unique_ptr<CDPatient> CLoadStrategy::LoadUIDsTBR(const RG<CGUID>& uids) {
    if (uids.IsEmpty()) return LoadAll();
    if (uids[0] == CGUID(L"INSTANCE")) return LoadIODs(uids);
    std::unique_ptr<CDPatient> patient = LoadSeries(uids);
    return patient ? std::move(patient) : LoadIODs(uids);
}

std::unique_ptr<CDPatient> CLoadStrategy::LoadPatient(const CNode* study, const RG<CGUID>& series,
                                                      const RG<CGUID>& objects) {
    const CNode* patientNode = m_dicomDir.GetParentNode(study);
    if (!patientNode) return nullptr;
    RG<CGUID> removed;
    RG<NDcm::CTag> absent;
    const std::unique_ptr<NDcm::CSet> set = RecordSet(*patientNode, &removed, &absent);
    auto patient = std::make_unique<CDPatient>();
    patient->Init(m_change, removed, *set, absent);
    std::unique_ptr<CDStudy> loaded = LoadStudy(study, series, objects);
    if (!loaded) return nullptr;
    if (!m_change && loaded->IsEmpty()) {
        LogIf(NGEventLog::Error, 11383, [&] { return CMessage(L"%1: nothing to load") << GetPath(); });
        return nullptr;
    }
    patient->AddStudy(std::move(loaded));
    return patient;
}

std::unique_ptr<CDStudy> CLoadStrategy::LoadStudy(const CNode* studyNode, const RG<CGUID>& series,
                                                  const RG<CGUID>& objects) {
    RG<CGUID> removed;
    RG<NDcm::CTag> absent;
    const std::unique_ptr<NDcm::CSet> set = RecordSet(*studyNode, &removed, &absent);
    auto study = std::make_unique<CDStudy>();
    study->Init(m_change, removed, *set, absent);
    study->SetInstanceUID(set->GetUID(NDcm::tagStudyInstanceUID));
    RG<const CNode*> seriesNodes;
    m_dicomDir.GetChildNodes(&seriesNodes, studyNode, &CDicomDirRecordType::GetInstanceSeries());
    {
        // The images, then the series, sorted once each when every series
        // has the values of its record: no sort key is read from a file.
        const CDStudy::CImageBatch batch(study.get());
        for (int i = 0; i < seriesNodes.GetSize(); ++i) {
            if (!LoadSeriesImpl(study.get(), seriesNodes[i], series, objects))
                LogIf(NGEventLog::Warning, 13260, [&] {
                    return CMessage(L"%1: failed to load series #%2") << study->GetInstanceUID().ToString() << i;
                });
        }
    }
    // A series without a number counts as number 0.
    study->OrderSeries(
        [](const CDSeries& a, const CDSeries& b) { return SeriesNumberOrZero(a) < SeriesNumberOrZero(b); });
    study->SetPath(GetPath());
    // No folder of the study stays open while it is viewed.
    m_plainFolders.Release();
    return study;
}

bool CLoadStrategy::LoadSeriesImpl(CDStudy* study, const CNode* seriesNode, const RG<CGUID>& seriesList,
                                   const RG<CGUID>& objects) {
    RG<CGUID> removed;
    RG<NDcm::CTag> absent;
    const std::unique_ptr<NDcm::CSet> set = RecordSet(*seriesNode, &removed, &absent);
    const CGUID uid = set->GetUID(NDcm::tagSeriesInstanceUID);
    if (!seriesList.IsEmpty() && !Listed(seriesList, uid)) return true;
    const int count = seriesNode->GetChildCount();
    if (!m_change && count == 0) {
        LogIf(NGEventLog::Error, 11386, [] { return CMessage(L"series contains no IODs"); });
        return false;
    }
    // The objects of a long series are made on several threads (each
    // record's values copied, its file found on disk), and then join the
    // study one by one in the records' order. What would log anything is
    // left to that pass, which makes it as a load of one record at a time.
    struct SMade {
        EMade result = EMade::Again;
        std::unique_ptr<CDDicomIOD> object;
    };
    std::vector<SMade> made(static_cast<std::size_t>(count));
    if (made.size() >= 2 * kRecordsPerPart) {
        const CGUID studyUID = study->GetInstanceUID();
        NPlat::RunInParts(made.size(), kRecordsPerPart, kMakerThreads, [&](std::size_t begin, std::size_t end) {
            NStorePath::CPlainFolders plain;
            // Whatever the toolkit would log on the way sends the record to that pass too.
            NGEventLog::CHeldLines held;
            for (std::size_t i = begin; i < end; ++i) {
                const int before = held.Count();
                const CNode* node = seriesNode->GetChild(static_cast<int>(i));
                made[i].result = IsPhilipsMovieFileNode(node)
                                     ? EMade::Skipped
                                     : MakeIOD(seriesNode, node, objects, studyUID, &plain, true, &made[i].object);
                if (held.Count() != before) made[i] = SMade();
            }
        });
    }
    for (int i = 0; i < count; ++i) {
        SMade& object = made[static_cast<std::size_t>(i)];
        bool added = true;
        if (object.result == EMade::Made) {
            added = study->AddIOD(std::move(object.object));
        } else if (object.result == EMade::Again) {
            if (IsPhilipsMovieFileNode(seriesNode->GetChild(i))) continue;
            added = LoadIODImpl(study, seriesNode, seriesNode->GetChild(i), objects);
        } else {
            added = object.result == EMade::Skipped;
        }
        if (!added) {
            LogIf(NGEventLog::Error, 11387, [&] {
                return CMessage(L"%1: failed to load IOD #%2") << seriesNode->GetInstanceUID().ToString() << i;
            });
            return false;
        }
    }
    if (CDSeries* series = study->FindSeries(uid)) {
        series->Init(m_change, removed, *set, absent);
        return true;
    }
    // A series kept only for the objects removed from it.
    if (removed.IsEmpty()) return true;
    auto series = std::make_unique<CDSeries>();
    series->Init(m_change, removed, *set, absent);
    series->SetInstanceUID(uid);
    study->AddSeries(std::move(series));
    return true;
}

bool CLoadStrategy::LoadIODImpl(CDStudy* study, const CNode* seriesNode, const CNode* node, const RG<CGUID>& objects) {
    std::unique_ptr<CDDicomIOD> object;
    switch (MakeIOD(seriesNode, node, objects, study->GetInstanceUID(), &m_plainFolders, false, &object)) {
    case EMade::Made: return study->AddIOD(std::move(object));
    case EMade::Skipped: return true;
    default: return false;
    }
}

CLoadStrategy::EMade CLoadStrategy::MakeIOD(const CNode* seriesNode, const CNode* node, const RG<CGUID>& objects,
                                            const CGUID& studyUID, NStorePath::CPlainFolders* plain, bool quiet,
                                            std::unique_ptr<CDDicomIOD>* made) const {
    NDcm::PART10INFO info;
    const CDicomDirRecordType* type = node->GetNodeInfo(nullptr, nullptr, &info);
    const CString fileId = RawFileID(*node);
    const CString typeName = type ? type->GetType() : CString();
    if (!m_change && fileId.IsEmpty()) {
        if (quiet) return EMade::Again;
        LogIf(NGEventLog::Error, 11389, [&] {
            return CMessage(L"%1: failed to load %2 (no file reference)")
                   << info.m_sopInstanceUID.ToString() << typeName;
        });
        return EMade::Failed;
    }
    if (!objects.IsEmpty() && !Listed(objects, info.m_sopInstanceUID)) return EMade::Skipped;
    if (!info.m_sopClassUID.IsValid()) {
        if (quiet) return EMade::Again;
        LogIf(NGEventLog::Error, 11390, [&] {
            return CMessage(L"%1: failed to load %2 (no class UID)") << info.m_sopInstanceUID.ToString() << typeName;
        });
        return EMade::Failed;
    }
    const CDicomDirRecordType* expected = CDicomDirRecordType::FindInstanceFromUID(info.m_sopClassUID);
    if (!expected || expected->GetType() != typeName) {
        if (quiet) return EMade::Again;
        LogIf(NGEventLog::Warning, 11391,
              [&] { return CMessage(L"%1: record type and class UID mismatch") << typeName; });
    }
    // A medium's ID must not take us to, or with a move away from, any
    // file outside the study folder.
    CString path;
    if (!fileId.IsEmpty()) {
        path = quiet ? m_layout.FindFullPath(fileId, plain) : m_layout.GetFullPath(fileId, plain);
        if (path.IsEmpty()) return quiet ? EMade::Again : EMade::Failed;
    }
    RG<CGUID> removed;
    RG<NDcm::CTag> absent;
    std::unique_ptr<NDcm::CSet> set = RecordSet(*node, &removed, &absent);
    // (Its class has a record type, so that making it logs nothing.)
    std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(info);
    if (!object) return quiet ? EMade::Again : EMade::Failed;
    // Opened when first read, and then only inside the folder: a link that
    // has since taken the file's place cannot lead elsewhere.
    if (!path.IsEmpty()) object->SetLoader(std::make_unique<CDLoadIODFromFile>(path, nullptr, GetPath()), true);
    if (!dynamic_cast<CDImage*>(object.get())) {
        // Non-image objects carry the values of their series record.
        RG<CGUID> seriesRemoved;
        RG<NDcm::CTag> seriesAbsent;
        set->InsertSet(*RecordSet(*seriesNode, &seriesRemoved, &seriesAbsent));
        absent.Append(seriesAbsent);
    }
    object->InitOverrides(std::move(*set), absent);
    object->InsertValue(NDcm::tagStudyInstanceUID, studyUID);
    object->InsertValue(NDcm::tagSeriesInstanceUID, seriesNode->GetInstanceUID());
    object->MarkChanged(false);
    *made = std::move(object);
    return EMade::Made;
}

bool CLoadStrategy::IsPhilipsMovieFileNode(const CNode* node) const {
    CString fileId = RawFileID(*node);
    if (fileId.Right(6) != L"\\MOVIE") return false;
    fileId.Replace(L"\\MOVIE", L"\\STILL");
    const CString still = NStorePath::Find(GetPath(), fileId);
    NPlat::SFileFacts facts;
    return !still.IsEmpty() && NPlat::GetFileFacts(still.ToUtf8(), &facts) && facts.IsRegular();
}

std::unique_ptr<CDImage> CLoadStrategy::RetrieveThumbnail(const CDImage* image) {
    const NDcm::CSequence* icons = image ? image->GetSequence(tagIconImageSequence) : nullptr;
    if (!icons || icons->GetSize() != 1) return nullptr;
    auto set = std::make_unique<NDcm::CSet>();
    set->Copy(icons->GetAt(0));
    return std::make_unique<CDImage>(std::move(set));
}

std::unique_ptr<CDStudySaver> CLoadStrategy::CreateStudySaver(const CDStudy&) { return nullptr; }

} // namespace NCaseShelf
