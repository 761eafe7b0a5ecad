#include "svcbridge/connection/service/storereceiver.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidgen.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/filemark.h"
#include "platform/filesync.h"
#include "svcbridge/connection/service/cnsettings.h"
#include "svcbridge/connection/service/move/ownmoves.h"
#include "svcbridge/connection/service/receivedfolder.h"
#include "svcbridge/connection/service/uidname.h"
#include "svcbridge/connection/service/receiveslots.h"
#include "svcbridge/database/localclient.h"
#include "tagstream/net/command.h"
#include "tagstream/net/listener.h"
#include "tagstream/net/scpaccess.h"
#include "tagstream/net/storagecontexts.h"
#include "tagstream/net/throbscp.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>

namespace NCnService {

namespace {

constexpr int kLogRefused = 32703;
constexpr int kLogNotAdded = 32704;
constexpr int kLogNotListening = 32705;
constexpr int kLogAssociation = 32706;
constexpr int kLogReceived = 32707;
constexpr int kLogNoMarks = 32711;
// How long the database service's pipe is waited for at an association's
// end, to add its studies.
constexpr int kDatabaseTimeoutMs = 30000;
// Seconds an association may stay silent.
constexpr WORD kAssociationTimeout = 120;

std::filesystem::path OsPath(const CString& path) { return std::filesystem::path(path.ToUtf8()); }

// The mark of the folder of a move's association until its objects are synced.
constexpr const wchar_t* kUnsynced = L".unsynced";

class CReceiveScp : public NDcm::CThrobSCP {
public:
    CReceiveScp(std::unique_ptr<IDcmAssocAC> assoc, CStoreReceiver* receiver)
        : NDcm::CThrobSCP(L"ReceiveScp", L"CN", std::move(assoc), kAssociationTimeout), m_receiver(receiver) {}

protected:
    int Main() override {
        const int result = NDcm::CThrobSCP::Main();
        const bool synced = m_ticket ? SyncMoved() : NameKept();
        if (m_job.IsValid()) {
            if (!m_folder.IsEmpty() && synced) m_receiver->AddLater({m_folder, std::move(m_studies), m_origin});
            m_receiver->Receives()->End(m_job);
            NGEventLog::Log(NGEventLog::Information, kLogReceived,
                            NGEventLog::CMessage(
                                m_ticket   ? L"%1: %2 objects received, synced together at the move's end"
                                : m_marked ? L"%1: %2 objects received, each synced before its answer with its mark"
                                           : L"%1: %2 objects received, each synced before its answer, then named")
                                << GetAssoc()->GetPeerAETitle().Trim() << m_objects);
        }
        if (m_ticket) m_receiver->OwnMoves()->Released(m_ticket, synced);
        return result;
    }

    CAssocResult AcceptAssoc() override {
        IDcmAssocAC& assoc = *GetAssoc();
        const SReceiveSettings settings = ReadReceiveSettings();
        NDcm::CScpAccess access;
        access.m_ownAETitle = settings.aeTitle;
        // An origin of that AE title, from its host when it names one.
        // An AE title that an origin has is refused from another host.
        CString name;
        bool named = false;
        CAssocResult result{true, 0x103};
        for (const CSCNOrigin& origin : ReadOrigins()) {
            if (origin.m_aeTitle.CompareNoCase(assoc.GetPeerAETitle().Trim()) != 0) continue;
            named = true;
            NDcm::CScpAccess check = access;
            check.m_callingAETitles.Add(assoc.GetPeerAETitle().Trim());
            if (!origin.m_hostName.IsEmpty()) check.m_hosts.Add(origin.m_hostName);
            result = check.Check(assoc);
            if (result.m_sourceAndReason == 0) {
                name = origin.m_name;
                m_origin = origin.m_uid;
                break;
            }
        }
        if (!named && settings.acceptUnknown) result = access.Check(assoc);
        if (result.m_sourceAndReason != 0) {
            NGEventLog::Log(NGEventLog::Warning, kLogRefused,
                            NGEventLog::CMessage(L"%1@%2: refused, no origin of this AE title and host")
                                << assoc.GetPeerAETitle() << assoc.GetPeerHostName(nullptr));
            return result;
        }
        const CString aeTitle = assoc.GetPeerAETitle().Trim();
        // The sub-operations of a move the service runs to its own AE
        // title: the node it moves from calls, from the node's host.
        if (NCnMove::COwnMoves* own = m_receiver->OwnMoves())
            m_ticket = own->Claim([&](const NCnMove::COwnMoves::SMove& move) {
                if (move.destination.CompareNoCase(settings.aeTitle) != 0) return false;
                NDcm::CScpAccess node = access;
                node.m_callingAETitles.Add(move.nodeAeTitle);
                node.m_hosts.Add(move.host);
                return node.Check(assoc).m_sourceAndReason == 0;
            });
        m_job = m_receiver->Receives()->Start(name.IsEmpty() ? aeTitle : name, aeTitle, assoc.GetPeerHostName(nullptr));
        return result;
    }

    void PrepareAccept() override { NDcm::AcceptStorageContexts(GetAssoc()); }

    void PerformSubOperations(NDcm::CStatus* status, const NDcm::CSet&, const CString&, int, RG<CGUID>*) override {
        status->SetValue(0x0110, L"this SCP retrieves nothing");
    }

    void OnCStore(NDcm::CCommandRQ* rq, const CGUID& transferSyntax) override {
        if (m_receiver->Receives()->IsStopped(m_job)) {
            rq->SetStatus(Status(0xA700, L"the receive was stopped"));
            GetAssoc()->Abort();
            return;
        }
        // A slot of the association's folder; a move's object, or one that
        // finds no folder, in the spool (never beside kept slots, which take
        // their names only at the association's end).
        const CString slot = m_ticket ? CString() : NextSlot();
        if (slot.IsEmpty() && m_slots.IsOpen()) return Refuse(rq, 0xA700, L"the object cannot be written", true);
        const CString spool = slot.IsEmpty() ? m_receiver->NewSpoolName() : slot;
        auto file = std::make_shared<CFile>();
        if (!file->Open(spool, CFile::modeCreate | CFile::modeReadWrite))
            return Refuse(rq, 0xA700, L"the object cannot be written", true);
        // The mark of a slot's object takes the hash of its bytes as they
        // are written, not read back.
        if (!slot.IsEmpty() && m_marked) file->HashWrites();
        bool stored = false;
        {
            NDcm::PART10INFO info{rq->GetUIDSopClass(), rq->GetUIDSopInstance(), transferSyntax};
            NDcm::CStrm head(NDcm::CStrm::modeWrite, file);
            stored = head.WritePart10Header(info, CString());
        }
        NDcm::CSet set;
        if (!stored) {
            file->Abort();
            Discard(spool);
            return Refuse(rq, 0xA700, L"the object cannot be written", true);
        }
        if (!ReceiveStoreDataSet(rq, &set, file)) {
            file->Abort();
            Discard(spool);
            if (rq->GetStatus().GetValue() == 0) rq->SetProcessingFailure(L"failed to receive data set");
            return Refuse(rq, static_cast<unsigned short>(rq->GetStatus().GetValue()), rq->GetStatus().GetComment(),
                          false);
        }
        const CString study = set.GetString(NDcm::tagStudyInstanceUID).Trim();
        const CString instance = rq->GetUIDSopInstance().ToString();
        if (!IsSafeUid(study) || !IsSafeUid(instance)) {
            file->Abort();
            Discard(spool);
            return Refuse(rq, 0xA900, L"the object has no valid Study or SOP Instance UID", true);
        }
        // Whole on the device before it takes its name in the association's
        // folder, and the name there before the answer (in a slot the name
        // was there first, and the mark that proves it whole is synced with
        // its bytes); an object of the service's own move is synced behind
        // instead, while the next ones arrive, and waited for at the
        // association's end.
        CString folder;
        ULONGLONG size = 0;
        try {
            file->Flush();
            size = file->GetLength();
            if (!slot.IsEmpty()) {
                folder = KeepInSlot(*file, slot, instance);
            } else if (m_ticket) {
                folder = ReceiveFolder();
                if (!folder.IsEmpty() && !NPlat::CSyncBehind::StartWriting(*file)) folder.Empty();
            } else if (NPlat::SyncFile(*file)) {
                folder = ReceiveFolder();
            }
            if (slot.IsEmpty()) {
                file->Close();
                if (!folder.IsEmpty()) CFile::Rename(spool, folder + L"/" + instance + L".dcm");
                if (!folder.IsEmpty() &&
                    !(m_ticket ? m_syncs.Add(folder + L"/" + instance + L".dcm", folder) : NPlat::SyncFolder(folder)))
                    folder.Empty();
            }
        } catch (CException* e) {
            e->Delete();
            folder.Empty();
        }
        if (folder.IsEmpty()) {
            if (!slot.IsEmpty()) NPlat::Unmark(*file);
            Discard(spool);
            return Refuse(rq, 0xA700, L"the object cannot be written into the store", true);
        }
        if (std::find(m_studies.begin(), m_studies.end(), CGUID(study)) == m_studies.end())
            m_studies.push_back(CGUID(study));
        ++m_objects;
        m_receiver->Receives()->Stored(m_job, CGUID(study), static_cast<unsigned long>(size));
    }

private:
    static NDcm::CStatus Status(int code, const CString& comment) {
        NDcm::CStatus status;
        status.SetValue(code, comment);
        return status;
    }
    static void Discard(const CString& spool) {
        std::error_code error;
        std::filesystem::remove(OsPath(spool), error);
    }
    void Refuse(NDcm::CCommandRQ* rq, unsigned short code, const CString& why, bool set) {
        if (set) rq->SetStatus(Status(code, why));
        m_receiver->Receives()->Refused(m_job, code);
        NGEventLog::Log(NGEventLog::Error, kLogRefused,
                        NGEventLog::CMessage(L"%1: object %2 refused (status %3): %4")
                            << GetAssoc()->GetPeerAETitle() << rq->GetUIDSopInstance().ToString()
                            << CString::FromUtf8(std::to_string(code)) << why);
    }

    // The association's folder below the spool, made and on the device with
    // its name before its first object is answered.
    CString ReceiveFolder() {
        if (!m_folder.IsEmpty()) return m_folder;
        // The store names each data file by a UID of its own: without a
        // serial number none is made, and an object taken could never be
        // stored.
        if (!CGUID::GenerateUID(OSTREL_UID_DATA_FILE).IsValid()) return CString();
        const CString received = m_receiver->ReceivedDir();
        // A move's folder keeps its mark until its objects are synced: one
        // that a kill left marked is not stored.
        const CString folder = received + L"/" + m_job.ToString() + (m_ticket ? kUnsynced : L"");
        std::error_code error;
        std::filesystem::create_directories(OsPath(folder), error);
        if (error || !NPlat::SyncFolder(received)) return CString();
        m_folder = folder;
        return m_folder;
    }

    // The next slot of the association's folder; empty where there is none
    // (no folder, or the slot could not be made).
    CString NextSlot() {
        if (!m_slots.IsOpen()) {
            const CString folder = ReceiveFolder();
            if (folder.IsEmpty()) return CString();
            m_slots.Open(folder);
        }
        return m_slots.Next();
    }

    // The object written into its slot on the device with the mark that
    // proves it whole, one sync; where the folder's file system keeps no
    // marks, as every object after it, synced and named as its object (two
    // syncs). The folder, or empty when the device refused.
    CString KeepInSlot(CFile& file, const CString& slot, const CString& instance) {
        if (m_marked) {
            switch (NPlat::MarkWhole(file, instance.ToUtf8())) {
            case NPlat::EFileMark::marked:
                if (!NPlat::SyncFile(file)) return CString();
                file.Close();
                m_slots.Keep(slot, instance);
                return m_folder;
            case NPlat::EFileMark::unsupported:
                m_marked = false;
                NGEventLog::Log(NGEventLog::Warning, kLogNoMarks,
                                NGEventLog::CMessage(L"%1: the file system keeps no marks: each object is synced "
                                                     L"and named before its answer")
                                    << m_folder);
                break;
            case NPlat::EFileMark::failed: return CString();
            }
        }
        if (!NPlat::SyncFile(file)) return CString();
        file.Close();
        CFile::Rename(slot, m_folder + L"/" + instance + L".dcm");
        return NPlat::SyncFolder(m_folder) ? m_folder : CString();
    }

    // The association's kept slots under their objects' names; false, the
    // folder left for the next start, when they could not be.
    bool NameKept() {
        if (m_slots.Settle()) return true;
        NGEventLog::Log(NGEventLog::Error, kLogNotAdded,
                        NGEventLog::CMessage(L"%1: the received objects wait for the next start") << m_folder);
        return false;
    }

    // A move's objects on the device and its folder under its own name;
    // false, the folder gone, when they are not.
    bool SyncMoved() {
        if (m_folder.IsEmpty()) return true;
        const CString unsynced = m_folder;
        m_folder = unsynced.Left(unsynced.GetLength() - int(std::wcslen(kUnsynced)));
        std::error_code error;
        bool synced = m_syncs.Flush();
        if (synced) std::filesystem::rename(OsPath(unsynced), OsPath(m_folder), error);
        synced = synced && !error && NPlat::SyncFolder(m_receiver->ReceivedDir());
        if (synced) return true;
        NGEventLog::Log(NGEventLog::Error, kLogRefused,
                        NGEventLog::CMessage(L"%1: the objects of the move could not be synced") << unsynced);
        std::filesystem::remove_all(OsPath(unsynced), error);
        std::filesystem::remove_all(OsPath(m_folder), error);
        m_folder.Empty();
        return false;
    }

    CStoreReceiver* m_receiver;
    NCnMove::COwnMoves::Ticket m_ticket = 0;
    // The syncs of the objects of one of the service's own moves.
    NPlat::CSyncBehind m_syncs;
    int m_objects = 0;
    CGUID m_job;
    // The origin the peer is; empty for an unknown one.
    CGUID m_origin;
    std::vector<CGUID> m_studies;
    CString m_folder;
    CReceiveSlots m_slots;
    // Until the folder's file system refuses a mark.
    bool m_marked = true;
};

} // namespace

CStoreReceiver::CStoreReceiver(SStoreTarget target, CReceiveTable* receives)
    : m_target(std::move(target)), m_receives(receives) {
    std::error_code error;
    std::filesystem::create_directories(OsPath(ReceivedDir()), error);
    NPlat::SyncFolder(m_target.spoolDir);
    // What a killed run left half written.
    for (const auto& entry : std::filesystem::directory_iterator(OsPath(m_target.spoolDir), error))
        if (entry.path().extension() == ".part") std::filesystem::remove(entry.path(), error);
    m_adder = std::thread([this] { Add(); });
}

CStoreReceiver::~CStoreReceiver() {
    if (m_listener) {
        m_listener->CancelAccept();
        m_thread.join();
    }
    {
        std::lock_guard guard(m_lock);
        for (const ref_ptr<NDcm::CThrobSCP>& scp : m_scps) scp->TerminateThread(10000);
    }
    {
        std::lock_guard guard(m_addLock);
        m_ending = true;
    }
    m_addWake.notify_all();
    m_adder.join();
}

void CStoreReceiver::AddLater(SEnded ended) {
    {
        std::lock_guard guard(m_addLock);
        m_toAdd.push_back(std::move(ended));
    }
    m_addWake.notify_all();
}

void CStoreReceiver::Add() {
    std::unique_lock guard(m_addLock);
    for (;;) {
        m_addWake.wait(guard, [this] { return m_ending || !m_toAdd.empty(); });
        if (m_toAdd.empty()) return;
        const auto batch = std::move(m_toAdd);
        m_toAdd.clear();
        guard.unlock();
        // The objects of the associations that ended meanwhile join the
        // first one's folder (each rename keeps an object in one folder or
        // the other), so that their studies are stored and indexed once.
        // A folder whose objects did not all move is stored on its own.
        std::vector<CString> folders{batch.front().folder};
        const auto first = OsPath(folders.front());
        for (std::size_t i = 1; i < batch.size(); ++i) {
            std::error_code error;
            std::vector<std::filesystem::path> objects;
            for (const auto& entry : std::filesystem::directory_iterator(OsPath(batch[i].folder), error))
                objects.push_back(entry.path());
            bool moved = !error;
            for (const auto& object : objects) {
                std::filesystem::rename(object, first / object.filename(), error);
                moved = moved && !error;
            }
            if (!moved) folders.push_back(batch[i].folder);
        }
        if (NPlat::SyncFolder(folders.front()))
            for (std::size_t i = 1; i < batch.size(); ++i) {
                if (std::find(folders.begin(), folders.end(), batch[i].folder) != folders.end()) continue;
                std::error_code error;
                std::filesystem::remove_all(OsPath(batch[i].folder), error);
            }
        if (AddFolders(folders)) {
            if (m_studyReceived)
                for (const SEnded& ended : batch)
                    for (const CGUID& study : ended.studies) m_studyReceived(study, ended.origin);
        }
        guard.lock();
    }
}

void CStoreReceiver::AddPendingFolders() {
    std::error_code error;
    std::vector<CString> folders;
    for (const auto& entry : std::filesystem::directory_iterator(OsPath(ReceivedDir()), error)) {
        if (!entry.is_directory(error)) continue;
        const CString folder = CString::FromUtf8(entry.path().string());
        if (folder.Right(int(std::wcslen(kUnsynced))) != kUnsynced) {
            if (NCnService::SettleSlots(folder)) folders.push_back(folder);
            continue;
        }
        // A move cut short before its objects were synced: its import
        // failed and is made again; the node keeps them.
        NGEventLog::Log(NGEventLog::Warning, kLogNotAdded,
                        NGEventLog::CMessage(L"%1: the objects of a move cut short are not stored") << folder);
        std::filesystem::remove_all(entry.path(), error);
    }
    AddFolders(folders);
}

bool CStoreReceiver::Listen(unsigned port) {
    m_listener = IDcmListener__CreateInstance(port);
    if (!m_listener) {
        NGEventLog::Log(NGEventLog::Error, kLogNotListening,
                        NGEventLog::CMessage(L"the connection service cannot listen on port %1")
                            << CString::FromUtf8(std::to_string(port)));
        return false;
    }
    m_thread = std::thread([this] { Serve(); });
    return true;
}

CString CStoreReceiver::NewSpoolName() {
    return m_target.spoolDir + L"/" + CString::FromUtf8(std::to_string(++m_spoolCount)) + L".part";
}

CString CStoreReceiver::ReceivedDir() const { return m_target.spoolDir + L"/received"; }

bool CStoreReceiver::AddFolders(const std::vector<CString>& folders) {
    if (folders.empty()) return true;
    ref_ptr<CSDB_Local_Client> client(new CSDB_Local_Client(CString()));
    if (!client->OpenOstrelConnection(m_target.databasePipe, kDatabaseTimeoutMs)) {
        NGEventLog::Log(NGEventLog::Error, kLogNotAdded,
                        NGEventLog::CMessage(L"the database service %1 cannot be reached: received studies wait")
                            << m_target.databasePipe);
        return false;
    }
    bool ok = true;
    for (const CString& folder : folders) {
        if (AddReceivedFolder(folder, m_target.storeDir, client.get())) {
            std::error_code error;
            std::filesystem::remove_all(OsPath(folder), error);
            continue;
        }
        ok = false;
        NGEventLog::Log(NGEventLog::Error, kLogNotAdded,
                        NGEventLog::CMessage(L"%1: the received objects wait for the next start") << folder);
    }
    client->Close();
    return ok;
}

void CStoreReceiver::Serve() {
    while (std::unique_ptr<IDcmAssocAC> assoc = m_listener->Accept(ref_ptr<IDcmFeedback>())) {
        ref_ptr<NDcm::CThrobSCP> scp(new CReceiveScp(std::move(assoc), this));
        if (!scp->CreateThreadEx(nullptr, false)) {
            NGEventLog::Log(NGEventLog::Error, kLogAssociation, NGEventLog::CMessage(L"no thread for an association"));
            continue;
        }
        std::lock_guard guard(m_lock);
        std::erase_if(m_scps, [](const ref_ptr<NDcm::CThrobSCP>& done) { return done->IsThreadTerminated(0); });
        m_scps.push_back(scp);
    }
}

} // namespace NCnService
