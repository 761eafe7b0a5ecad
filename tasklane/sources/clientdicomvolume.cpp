/*
 * Serves studies from a medium with a DICOMDIR and passes device changes on to the owning list.
 * Query refreshes the cached directory through ReadDicomDir and adds the study path to each
 * result; CreateStudyLoader takes that path from the item, or queries for it, and builds a loader
 * on it. Device messages reach OnNotify from construction to destruction, and m_ownerLock guards
 * the list pointer that OnNotify and DetachList share.
 */
#include "tasklane/sources/clientdicomvolume.h"

#include "basecraft/devicewatch.h"
#include "basecraft/eventlog.h"
#include "caseshelf/datafile.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "orderlink/rislist.h"
#include "orderlink/studydeleter.h"
#include "platform/fileops.h"
#include "platform/ospath.h"
#include "tagstream/dicomdir.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

namespace {

constexpr NDcm::CTag kMediaQueryLevel{0x0008, 0x0052};
constexpr NDcm::CTag kMediaStudyPath{0x3109, 0x1001};
// The system's custom device event, which names no change of media.
constexpr unsigned kMediaCustomDeviceEvent = 0x8006;

unsigned long long MediaFileTimeValue(const FILETIME& time) {
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

} // namespace

CDICOMVolumeLoader::CDICOMVolumeLoader(const CGUID& study, const CString& studyPath)
    : NCaseShelf::CLoadStrategy(studyPath, false, true), m_study(study) {}

std::unique_ptr<CDPatient> CDICOMVolumeLoader::Load(const RG<CGUID>& series, const RG<CGUID>& objects) {
    // The study was fixed at construction; the arguments only choose among its series and objects.
    return LoadForeign(m_study, series, objects);
}

CClientDICOMVolume::CClientDICOMVolume(IRisList* owner, const CSource& source, const CGUID& clientUid, int rank)
    : m_clientUid(clientUid), m_source(source), m_rank(rank), m_ownerList(owner) {
    TMsgSync<CGMsgDeviceChange>::AttachObserver(this);
    m_watching = NGDeviceWatch::Acquire();
}

CClientDICOMVolume::~CClientDICOMVolume() {
    // Detached first, so that a device message no longer finds this object while the rest is taken
    // down. The watch is released only if it was acquired, which keeps the two calls paired.
    TMsgSync<CGMsgDeviceChange>::DetachObserver(this);
    if (m_watching) NGDeviceWatch::Release();
    Close();
}

bool CClientDICOMVolume::Close() {
    m_dicomDir.reset();
    return true;
}

bool CClientDICOMVolume::HasViewPermission() { return NConnectionQuery::HasViewPermission(); }

bool CClientDICOMVolume::Authenticate() { return NConnectionQuery::Authenticate(); }

void CClientDICOMVolume::DetachList() {
    // OnNotify holds the same lock while it uses the pointer, so this waits for a notification in
    // progress, and later ones find null.
    std::lock_guard guard(m_ownerLock);
    m_ownerList = nullptr;
}

CString CClientDICOMVolume::GetRoot() const { return m_source.GetDevice() + L"\\"; }

CString CClientDICOMVolume::GetDicomDirPath() const { return m_source.GetDevice() + L"\\DICOMDIR"; }

// Gives the values by which ReadDicomDir recognizes a changed file. status is written only when
// both size and times could be read; a missing creation time becomes 0, so it compares equal from
// one call to the next.
bool CClientDICOMVolume::GetDicomDirStatus(SFileStatus* status) const {
    const std::string path = NPlat::OsPath(GetDicomDirPath());
    NPlat::SFileFacts facts;
    NPlat::SFileTimes times;
    if (!NPlat::GetFileFacts(path, &facts) || !NPlat::GetFileTimes(path, &times)) return false;
    status->size = facts.size;
    status->modified = MediaFileTimeValue(times.modification);
    status->created = times.hasCreation ? MediaFileTimeValue(times.creation) : 0;
    return true;
}

void CClientDICOMVolume::ReadDicomDir() {
    SFileStatus now;
    const bool present = GetDicomDirStatus(&now);
    // The parsed directory is reused only while the status of the file can be read and equals the
    // stored one. Another disc whose DICOMDIR differs in size or time therefore leads to a new
    // read.
    if (m_dicomDir && present && now == m_dicomDirStatus) return;
    // Dropped before the checks below, so that a removed or unreadable medium leaves no directory
    // behind and its studies are no longer found.
    m_dicomDir.reset();
    if (!NCaseShelf::IsFileExistent(m_source.GetDevice())) return;
    auto dicomDir = std::make_unique<NDcm::CDicomDir>(m_source.GetDevice());
    if (!dicomDir->Read(true)) return;
    // The status of the file that was read: one rewritten meanwhile is read
    // again at the next query.
    m_dicomDirStatus = present ? now : SFileStatus();
    m_dicomDir = std::move(dicomDir);
}

bool CClientDICOMVolume::Query(const NDcm::CSet& keys, RGQ<NDcm::CSet>* results, int) {
    ReadDicomDir();
    // Without a readable medium the query succeeds with no results; false is kept for a query that
    // fails in the directory itself.
    if (!m_dicomDir) return true;
    std::vector<std::unique_ptr<NDcm::CSet>> found;
    if (!m_dicomDir->Query(&found, keys)) return false;
    for (std::unique_ptr<NDcm::CSet>& set : found) {
        // The path is added to each set because CreateStudyLoader depends on it. The limit on
        // replies is not applied: every match is returned.
        set->InsertValue(kMediaStudyPath, m_dicomDir->GetDirRoot());
        results->Add(std::move(set));
    }
    return true;
}

std::unique_ptr<CDStudyLoader> CClientDICOMVolume::CreateStudyLoader(ref_ptr<IRisBase> item) {
    const ref_ptr<IRisBase> held = std::move(item);
    if (!held) return nullptr;
    // A reference into the item, so that a path found below is remembered there and the next call
    // needs no query.
    NDcm::CSet& set = held->GetDcmSet();
    const CGUID study = set.GetUID(NDcm::tagStudyInstanceUID);
    if (!CGUID::IsValidDicomUID(study)) return nullptr;
    CString path = set.GetString(kMediaStudyPath);
    if (path.IsEmpty()) {
        NDcm::CSet keys;
        keys.InsertValue(NDcm::tagStudyInstanceUID, study);
        keys.InsertEmptyValue(kMediaStudyPath);
        keys.InsertValue(kMediaQueryLevel, CString(L"STUDY"));
        RGQ<NDcm::CSet> results;
        // The 1 does not cut anything off, since Query ignores it; the size test is what turns
        // away both no match and several.
        if (!Query(keys, &results, 1) || results.GetSize() != 1) return nullptr;
        path = results[0]->GetString(kMediaStudyPath);
        if (path.IsEmpty()) {
            NGEventLog::LogIf(NGEventLog::Error, 13414, [&] {
                return NGEventLog::CMessage(L"Could not obtain the filename from volume for study: %1")
                       << study.ToString();
            });
            return nullptr;
        }
        set.InsertValue(kMediaStudyPath, path);
    }
    return std::make_unique<CDICOMVolumeLoader>(study, path);
}

std::unique_ptr<CDStudySaver> CClientDICOMVolume::CreateStudySaver(const CDStudy&) { return nullptr; }

std::unique_ptr<CRStudyDeleter> CClientDICOMVolume::CreateStudyDeleter(ref_ptr<IRisBase> item) {
    item = ref_ptr<IRisBase>();
    return nullptr;
}

bool CClientDICOMVolume::Fetch(const RGR<IRisStudy>&) { return false; }

void CClientDICOMVolume::OnNotify(const CGMsgDeviceChange& message) {
    if (message.GetEventType() == kMediaCustomDeviceEvent) return;
    // Declared before the guard and so destroyed after it: the reference is dropped once the lock
    // is free. Should it be the last one, the list's destruction can still call DetachList, which
    // takes that lock.
    ref_ptr<IRisList> list;
    std::lock_guard guard(m_ownerLock);
    if (!m_ownerList) return;
    NDcm::CSet event;
    NConnectionQuery::PutEventUids(&event, m_ownerList->GetUID(), m_clientUid);
    // A list whose last reference is gone is being destroyed: it is not
    // revived for the event.
    if (!m_ownerList->TryAddRef()) return;
    // The ref_ptr holds a reference of its own, so the one from TryAddRef is given back right
    // after. In the reverse order the list could be gone before the ref_ptr held it.
    list = ref_ptr<IRisList>(m_ownerList);
    m_ownerList->Release();
    NConnectionQuery::RaiseListEvent(event, list);
}
