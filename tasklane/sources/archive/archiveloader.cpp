#include "tasklane/sources/archive/archiveloader.h"

#include "basecraft/eventlog.h"
#include "basecraft/exceptions.h"
#include "basecraft/gkey.h"
#include "modelcore/containedfile.h"
#include "modelcore/dicomiod.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "svcbridge/database/qrclient.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"
#include "tasklane/sources/archive/clientarcheon.h"

#include <algorithm>
#include <initializer_list>

namespace {

using NDcm::CTag;
using NGEventLog::CMessage;
using NGEventLog::LogIf;

constexpr CTag kAnswerLevel{0x0008, 0x0052};
constexpr CTag kTransferSyntaxUID{0x0002, 0x0010};
constexpr CTag kNumberOfFrames{0x0028, 0x0008};
// Where the archive keeps the object's file, as a path on its server.
constexpr CTag kArchiveFilePath{0x3113, 0x1023};

// The most answers taken; an answer count that reaches it means more were
// left out, which no study may be loaded with.
constexpr int kMaxStudyAnswers = 1001;
constexpr int kMaxObjectAnswers = 50001;

const wchar_t* const kHPTagsPath = L"Modules\\Viewing\\HangingProtocols\\DICOMTags";

constexpr unsigned int kStudyKeys[] = {
    0x00100010, 0x00100020, 0x00100021, 0x00100030, 0x00100040, 0x00080020, 0x00080030,
    0x00080050, 0x00200010, 0x00201000, 0x00080090, 0x00080061, 0x00101000, 0x00081030,
    0x00081050, 0x00081060, 0x00080080, 0x00081010, 0x00081040, 0x0032000A, 0x00321030,
};
constexpr unsigned int kSeriesKeys[] = {
    0x0020000E, 0x00080060, 0x00200052, 0x00180015, 0x0008103E,
    0x00200011, 0x00080021, 0x00080031, 0x00180015, 0x00181030,
};
constexpr unsigned int kObjectKeys[] = {
    0x00020010, 0x00080018, 0x00080016, 0x0008103E, 0x00200011, 0x31131023, 0x00080008,
    0x00080033, 0x00280008, 0x00201041, 0x00181164, 0x00185101, 0x00180010, 0x00880200,
};
constexpr unsigned int kMRKeys[] = {0x00180081, 0x00180080};
constexpr unsigned int kGeometryKeys[] = {
    0x00280030, 0x00280010, 0x00280011, 0x00200032, 0x00200037, 0x00185100, 0x00280004, 0x00280100, 0x00280101,
    0x00280102, 0x00280103, 0x00280002, 0x00700084, 0x00700080, 0x00700082, 0x00700083, 0x00700081, 0x00080023,
};

template <std::size_t N>
void AddEmptyKeys(NDcm::CSet* identifier, const unsigned int (&tags)[N]) {
    for (const unsigned int tag : tags) identifier->InsertEmptyValue(CTag(tag));
}

void AddEmptyKeys(NDcm::CSet* identifier, const RG<CTag>& tags) {
    for (const CTag tag : tags) identifier->InsertEmptyValue(tag);
}

// An identifier of the level for the study.
void StartIdentifier(NDcm::CSet* identifier, const wchar_t* level, const CGUID& study) {
    identifier->InsertValue(kAnswerLevel, level);
    identifier->InsertValue(NDcm::tagStudyInstanceUID, study);
}

// The answers, or false when the query failed or reached the cap.
bool Ask(CSDB_QR_Client* session, const NDcm::CSet& identifier, int cap, RGQ<NDcm::CSet>* answers) {
    return session->Query(identifier, answers, cap) && answers->GetSize() < cap;
}

bool Listed(const RG<CGUID>& filter, const CGUID& uid) {
    return filter.IsEmpty() || std::find(filter.begin(), filter.end(), uid) != filter.end();
}

bool Holds(const RG<CTag>& sorted, CTag tag) { return std::binary_search(sorted.begin(), sorted.end(), tag); }

} // namespace

std::unique_ptr<CDPatient> CStudyLoaderArcheon::LoadAll() { return nullptr; }

std::unique_ptr<CDPatient> CStudyLoaderArcheon::Load(const RG<CGUID>& series, const RG<CGUID>& objects) {
    return LoadFromArchive(m_client, m_study, series, objects);
}

std::unique_ptr<CDImage> CStudyLoaderArcheon::RetrieveThumbnail(const CDImage*) { return nullptr; }

std::unique_ptr<CDStudySaver> CStudyLoaderArcheon::CreateStudySaver(const CDStudy& study) {
    return m_client->CreateStudySaver(study);
}

std::unique_ptr<CDPatient> CStudyLoaderArcheon::LoadFromArchive(CSDB_QR_Client* session, const CGUID& study,
                                                                const RG<CGUID>& seriesFilter,
                                                                const RG<CGUID>& objectFilter) {
    const CString system = session->GetSystem();
    if (!study.IsValid()) return nullptr;
    RG<CTag> studyTags;
    RG<CTag> seriesTags;
    RG<CTag> objectTags;
    ReadHPDicomTags(&studyTags, &seriesTags, &objectTags);

    NDcm::CSet studySet;
    if (!QueryStudy(session, study, studyTags, &studySet)) return nullptr;
    // The level tells the answer apart, not the study.
    studySet.RemoveValue(kAnswerLevel);
    auto tree = std::make_unique<CDStudy>();
    tree->InsertSet(studySet);

    RGQ<NDcm::CSet> seriesAnswers;
    if (!QuerySeries(session, study, seriesTags, &seriesAnswers)) return nullptr;
    RG<CGUID> seriesUids;
    for (const auto& answer : seriesAnswers.Items()) {
        const CGUID uid = answer->GetUID(NDcm::tagSeriesInstanceUID);
        if (!Listed(seriesFilter, uid)) continue;
        answer->RemoveValue(kAnswerLevel);
        auto series = std::make_unique<CDSeries>();
        series->InsertSet(*answer);
        series->MarkChanged(false);
        tree->AddSeries(std::move(series));
        seriesUids.Add(uid);
    }

    // Without a series to load, asking for objects would ask for all of them.
    if (!seriesUids.IsEmpty()) {
        const CString modalities = tree->GetString(NDcm::tagModalitiesInStudy);
        RGQ<NDcm::CSet> objects;
        if (!QueryImages(session, study, modalities, seriesUids, objectTags, &objects)) return nullptr;
        for (auto& answer : objects.Items()) {
            if (!Listed(objectFilter, answer->GetUID(NDcm::tagSOPInstanceUID))) continue;
            const NDcm::CValue* frames = answer->FindValue(kNumberOfFrames);
            if (frames && frames->IsEmpty()) answer->RemoveValue(kNumberOfFrames);
            CString full;
            if (!FullPath(system, answer->GetString(kArchiveFilePath), answer->GetString(NDcm::tagStudyInstanceUID),
                          &full))
                return nullptr;
            const CGUID transferSyntax = answer->GetUID(kTransferSyntaxUID);
            answer->RemoveValue(kTransferSyntaxUID);
            answer->RemoveValue(kAnswerLevel);
            std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(std::move(answer), transferSyntax);
            if (!object) continue;
            object->MarkChanged(false);
            object->SetLoader(std::make_unique<CDLoadIODFromFile>(full, nullptr), true);
            tree->AddIOD(std::move(object));
        }
    }
    RemoveEmptySeries(tree.get());
    tree->MarkChanged(false);
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(tree));
    patient->MarkChanged(false);
    return patient;
}

bool CStudyLoaderArcheon::FullPath(const CString& system, const CString& received, const CString& study,
                                   CString* full) {
    // The drive letter and its colon name the server's disk; what follows
    // lies on the server's shares.
    const CString relative = received.GetLength() > 2 ? received.Mid(2) : CString();
    if (relative.IsEmpty()) {
        LogIf(NGEventLog::Error, -1, [&] {
            return CMessage(L"Empty filepath received for %1. Cannot load image file %2") << study << received;
        });
        return false;
    }
    if (CContainedFile::IsContained(received)) {
        LogIf(NGEventLog::Error, -1, [&] {
            return CMessage(L"Container filepath received for %1. Cannot load container file %2, because containers "
                            L"are not supported.")
                   << study << received;
        });
        return false;
    }
    // Each folder name as it stands: a name that climbs, or none at all,
    // would leave the server's shares.
    CString path = L"\\\\" + system;
    bool named = false;
    bool outside = system.IsEmpty() || system.FindOneOf(L"\\/") >= 0;
    for (int start = 0; start <= relative.GetLength() && !outside;) {
        int end = start;
        while (end < relative.GetLength() && relative[end] != L'\\' && relative[end] != L'/') ++end;
        const CString name = relative.Mid(start, end - start);
        start = end + 1;
        if (name.IsEmpty() || name == L".") continue;
        outside = name == L"..";
        path += L"\\" + name;
        named = true;
    }
    if (outside || !named) {
        LogIf(NGEventLog::Error, -1, [&] {
            return CMessage(L"Filepath received for %1 leads outside the archive server %2. Cannot load image file %3")
                   << study << system << received;
        });
        return false;
    }
    *full = path;
    return true;
}

bool CStudyLoaderArcheon::ReadHPDicomTags(RG<CTag>* studyTags, RG<CTag>* seriesTags, RG<CTag>* objectTags) {
    RG<CTag> studyLevel;
    RG<CTag> seriesLevel;
    try {
        NDcmValidator::GetCompositeTagList(&studyLevel, CBitMaskT<NDcmValidator::ELevel>::FromBits(
                                                            NDcmValidator::levelPatient | NDcmValidator::levelStudy));
        NDcmValidator::GetCompositeTagList(&seriesLevel, CBitMaskT<NDcmValidator::ELevel>(NDcmValidator::levelSeries));
    } catch (const CGException& e) {
        LogIf(NGEventLog::Warning, -1, [&] {
            return CMessage(L"The IOD definitions cannot be read (%1). No HP dicom tags can be queried") << e;
        });
        return false;
    }
    CGKey tags;
    if (!tags.OpenModuleKey(L"Lumivue", CGKey::GetKeyAppVersion(), kHPTagsPath, false, false)) {
        LogIf(NGEventLog::Information, -1, [&] {
            return CMessage(L"Could not open registry key %1. No HP dicom tags can be queried") << kHPTagsPath;
        });
        return false;
    }
    RG<CString> subKeys;
    tags.EnumSubKeys(&subKeys);
    for (const CString& subKey : subKeys) {
        CGKey level;
        if (!level.Open(tags, subKey)) {
            LogIf(NGEventLog::Warning, -1,
                  [&] { return CMessage(L"Could not open key %1\\%2") << kHPTagsPath << subKey; });
            continue;
        }
        RG<CString> names;
        level.EnumTags(&names);
        for (const CString& name : names) {
            DWORD value = 0;
            if (!level.GetTagDWORD(&value, name)) {
                LogIf(NGEventLog::Warning, -1,
                      [&] { return CMessage(L"Could not read value %1\\%2\\%3") << kHPTagsPath << subKey << name; });
                continue;
            }
            const CTag tag(static_cast<unsigned int>(value));
            if (Holds(studyLevel, tag))
                studyTags->Add(tag);
            else if (Holds(seriesLevel, tag))
                seriesTags->Add(tag);
            else
                objectTags->Add(tag);
        }
    }
    return true;
}

bool CStudyLoaderArcheon::QueryStudy(CSDB_QR_Client* session, const CGUID& study, const RG<CTag>& tags,
                                     NDcm::CSet* target) {
    NDcm::CSet identifier;
    StartIdentifier(&identifier, L"STUDY", study);
    AddEmptyKeys(&identifier, kStudyKeys);
    AddEmptyKeys(&identifier, tags);
    RGQ<NDcm::CSet> answers;
    if (!Ask(session, identifier, kMaxStudyAnswers, &answers) || answers.GetSize() != 1) return false;
    CopyNonEmptyValues(target, *answers[0]);
    return true;
}

bool CStudyLoaderArcheon::QuerySeries(CSDB_QR_Client* session, const CGUID& study, const RG<CTag>& tags,
                                      RGQ<NDcm::CSet>* answers) {
    NDcm::CSet identifier;
    StartIdentifier(&identifier, L"SERIES", study);
    AddEmptyKeys(&identifier, kSeriesKeys);
    AddEmptyKeys(&identifier, tags);
    return Ask(session, identifier, kMaxStudyAnswers, answers) && answers->GetSize() > 0;
}

bool CStudyLoaderArcheon::QueryImages(CSDB_QR_Client* session, const CGUID& study, const CString& modalities,
                                      const RG<CGUID>& series, const RG<CTag>& tags, RGQ<NDcm::CSet>* answers) {
    NDcm::CSet identifier;
    StartIdentifier(&identifier, L"IMAGE", study);
    identifier.InsertValue(NDcm::tagSeriesInstanceUID, series);
    AddEmptyKeys(&identifier, kObjectKeys);
    // Modalities that list MR or CT anywhere, among others too.
    const bool mr = modalities.Find(L"MR") >= 0;
    if (mr) AddEmptyKeys(&identifier, kMRKeys);
    if (mr || modalities.Find(L"CT") >= 0) AddEmptyKeys(&identifier, kGeometryKeys);
    AddEmptyKeys(&identifier, tags);
    return Ask(session, identifier, kMaxObjectAnswers, answers) && answers->GetSize() > 0;
}

void CStudyLoaderArcheon::CopyNonEmptyValues(NDcm::CSet* target, const NDcm::CSet& answer) {
    for (auto element = answer.begin(); element != answer.end(); ++element)
        if (!element->IsEmpty()) target->InsertValueFromSet(element, answer);
}

void CStudyLoaderArcheon::RemoveEmptySeries(CDStudy* study) {
    RG<CGUID> empty;
    for (int i = 0; i < study->GetSeriesCount(); ++i)
        if (study->GetSeries(i)->GetImageCount() == 0) empty.Add(study->GetSeries(i)->GetInstanceUID());
    for (const CGUID& uid : empty) study->RemoveSeries(uid);
}
