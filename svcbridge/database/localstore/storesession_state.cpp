// The requests of the local store's sessions on what the store keeps
// beside its index: status, flags, properties, history, compression,
// triggers, imports, disk space.
#include "svcbridge/database/localstore/storesession.h"

#include "forwardia/autoroutemgr.h"
#include "platform/ospath.h"
#include "svcbridge/connection/cnclient.h"
#include "svcbridge/connection/cntrigger.h"
#include "svcbridge/connection/randomuid.h"
#include "svcbridge/database/compressionnames.h"
#include "svcbridge/database/dataimporter.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/importidentifier.h"
#include "svcbridge/database/localstore/storecompress.h"
#include "svcbridge/database/localstore/storework.h"

#include <filesystem>
#include <map>

namespace NLocalStore {

namespace {

// The compressions a setting may name; a study's files are recompressed
// into the one asked for it (storecompress.h).
const wchar_t* const kCompressions[] = {L"NONE", L"JPEG::LL", L"JPEG:90", L"JPEG:80", L"JPEG:50",
                                        L"JPEG2000LL", L"JPEG2000"};

bool IsCompression(const CString& name) {
    for (const wchar_t* known : kCompressions)
        if (name == known) return true;
    return NSLUtil::GetCompressionType(name) != 0;
}

void ListCompressions(RG<CString>* names) {
    for (const wchar_t* known : kCompressions) names->Add(known);
}

bool Stored(SStore* store, const CGUID& study) {
    NDcm::CSet row;
    return study.IsValid() && StudyRow(store, study, &row);
}

// The compression the study's objects travel in now, by the transfer
// syntax the most of them have.
CString StoredCompression(SStore* store, const CGUID& study) {
    std::map<std::wstring, int> count;
    {
        std::lock_guard guard(store->index.lock);
        auto s = store->index.db.Prepare(L"SELECT TransferSyntax FROM Image WHERE StudyUid = ?");
        s.Bind(1, study.ToString());
        while (s.Step()) ++count[s.Text(0).GetString()];
    }
    std::wstring most;
    int best = 0;
    for (const auto& [syntax, n] : count)
        if (n > best) best = n, most = syntax;
    if (most == L"1.2.840.10008.1.2.4.70" || most == L"1.2.840.10008.1.2.4.57") return L"JPEG::LL";
    if (most == L"1.2.840.10008.1.2.4.50" || most == L"1.2.840.10008.1.2.4.51") return L"JPEG";
    if (most == L"1.2.840.10008.1.2.4.90") return L"JPEG2000LL";
    if (most == L"1.2.840.10008.1.2.4.91") return L"JPEG2000";
    return L"NONE";
}

// A study changed in what the worklists show: every client hears of it,
// as of a change of the store's own (the event names no other database).
void TellChanged(SStore* store, const CGUID& study) {
    NDcm::CSet row;
    CSDB_EventChange change(CString(), CSDB_EventData::actionChange, study);
    if (StudyRow(store, study, &row)) FillBlocks(store, &change, row);
    Tell(store, &change);
}

// How long a trigger or an import waits for the connection service to
// take its session.
constexpr int kConnectionServiceTimeoutMs = 10000;

// A session to the connection service over its pipe; null when it cannot
// be reached.
ref_ptr<CSCN_CIClient> OpenConnectionService() {
    ref_ptr<CSCN_CIClient> client(new CSCN_CIClient());
    if (client->Open(CSProtocol::typeNamedPipe, CSCN_CIClient::ReadPipeName().GetString(),
                     kConnectionServiceTimeoutMs) != 1)
        return ref_ptr<CSCN_CIClient>();
    return client;
}

// The trigger to the connection service's auto-transmit, over its pipe;
// false when it cannot be reached or does not take it.
bool HandToConnectionService(const SCnTrigger& trigger) {
    ref_ptr<CSCN_CIClient> client = OpenConnectionService();
    if (!client) return false;
    const bool taken = client->ModifyTransmission(MakeTriggerRecord(trigger));
    client->Close();
    return taken;
}

// The connection service's origin of the AE title (compared without regard
// to case); false when it has none or cannot list them.
bool FindOrigin(CSCN_CIClient* client, const CString& aeTitle, CSCNOrigin* origin) {
    RG<CGUID> uids;
    RG<CString> names, texts2, texts3, aeTitles;
    if (aeTitle.IsEmpty() || !client->GetOriginList(&uids, &names, &texts2, &texts3, &aeTitles)) return false;
    for (int i = 0; i < aeTitles.GetSize() && i < uids.GetSize(); ++i)
        if (aeTitles[i].CompareNoCase(aeTitle.GetString()) == 0) return client->GetOrigin(uids[i], origin);
    return false;
}

} // namespace

unsigned long ImportThroughConnectionService(const CSDBImport& import) {
    ref_ptr<CSCN_CIClient> client = OpenConnectionService();
    CSCNTransmitParam param;
    if (!client || !client->GetTransmissionParam(&param)) {
        if (client) client->Close();
        return kStoreErrorNoConnectionService;
    }
    CSCNOrigin origin;
    NDcm::CSet identifier;
    CString source = import.m_texts[kImportSourceText];
    if (!FindOrigin(client.get(), source.Trim(), &origin) || origin.m_hostName.IsEmpty() || origin.m_port == 0 ||
        !NSvcBridge::BuildImportIdentifier(import, &identifier)) {
        client->Close();
        return kStoreErrorBadValue;
    }
    // Unless the request names another, the service's own AE title
    // receives, and so the store.
    const CString receiving = import.m_receivingAETitle.IsEmpty() ? param.m_text1 : import.m_receivingAETitle;
    const NDcm::CStatus status =
        client->ImportData(origin.m_aeTitle, origin.m_hostName, origin.m_port, receiving,
                           CSDB_QR_Client::CDataImporter::PriorityOf(import.m_transferMode), identifier, RandomUid());
    client->Close();
    // A cancelled import ends as the request's success, as the connection
    // service answers it.
    constexpr unsigned long kCancelled = 0xFE00;
    const unsigned long code = static_cast<unsigned long>(status.GetValue());
    return code == kCancelled ? 0 : code;
}

bool CLocalStoreSession::SetStatus(CGUID study, CString status) {
    if (!Stored(m_store, study)) return Fail(kStoreErrorUnknownStudy);
    m_store->state.SetStatus(study, status.Trim());
    TellChanged(m_store, study);
    return Done();
}

bool CLocalStoreSession::SetFlags(CGUID study, unsigned long flags) {
    if (!Stored(m_store, study)) return Fail(kStoreErrorUnknownStudy);
    m_store->state.SetFlags(study, flags);
    TellChanged(m_store, study);
    return Done();
}

bool CLocalStoreSession::SetStudyProperties(CGUID study, const NDcm::CSet& set) {
    if (!Stored(m_store, study)) return Fail(kStoreErrorUnknownStudy);
    m_store->state.SetProperties(study, set);
    return Done();
}

// The entry's members from the request's fields by their widths: the
// 64-byte text in the fifth member's slot, the person in the sixth (the
// second key of a history query), the time before the date.
bool CLocalStoreSession::AddHistoryEntry(CGUID uid1, CString text1, CGUID uid2, CString text2, CString personName,
                                         CString text3, CString date, CString time, CString text4, CString text5) {
    if (!uid1.IsValid()) return Fail(kStoreErrorBadValue);
    CSDBHistoryEntry entry;
    entry.m_value1 = uid1.ToString();
    entry.m_value2 = text1;
    entry.m_value3 = uid2.IsValid() ? uid2.ToString() : CString();
    entry.m_value4 = text2;
    entry.m_value5 = text3;
    entry.m_value6 = personName;
    entry.m_value7 = time;
    entry.m_value8 = date;
    entry.m_value9 = text4;
    entry.m_value10 = text5;
    m_store->state.AddHistory(entry);
    return Done();
}

bool CLocalStoreSession::QueryHistory(const RG<CString>& first, const RG<CString>& second,
                                      RGQ<CSDBHistoryEntry>* entries) {
    m_store->state.QueryHistory(first, second, entries);
    return Done();
}

bool CLocalStoreSession::DeleteHistory(const RG<CGUID>& uids) {
    m_store->state.DeleteHistory(uids);
    return Done();
}

// scope: a database folder's or the database's name (empty: this
// session's database); the second text is not used.
bool CLocalStoreSession::CompressQuery(CString scope, CString, RG<CString>* names, CString* name) {
    ListCompressions(names);
    *name = m_store->state.GetCompression(scope.IsEmpty() ? OpenedDatabase() : scope);
    if (name->IsEmpty()) *name = L"NONE";
    return Done();
}

bool CLocalStoreSession::CompressSet(CString scope, CString name, bool automatic) {
    if (!IsCompression(name)) return Fail(kStoreErrorBadValue);
    const CString target = scope.IsEmpty() ? OpenedDatabase() : scope;
    if (target.CompareNoCase(L"LOCAL") != 0 && !m_store->state.HasFolder(target))
        return Fail(kStoreErrorUnknownFolder);
    m_store->state.SetCompression(target, name, automatic);
    return Done();
}

// The names, and the compression asked for the study, else the one its
// objects are stored in.
bool CLocalStoreSession::CompressQueryStudy(CGUID study, RG<CString>* names, CString* name) {
    if (!Stored(m_store, study)) return Fail(kStoreErrorUnknownStudy);
    ListCompressions(names);
    *name = m_store->state.GetCompression(study.ToString());
    if (name->IsEmpty()) *name = StoredCompression(m_store, study);
    return Done();
}

// The setting kept, and the study's files recompressed into it now; what
// no codec here writes stays as it is.
bool CLocalStoreSession::CompressStudy(CGUID study, CString name) {
    CString folder;
    if (!Stored(m_store, study) || !GetFilename(study, &folder) || folder.IsEmpty())
        return Fail(kStoreErrorUnknownStudy);
    if (!IsCompression(name)) return Fail(kStoreErrorBadValue);
    m_store->state.SetCompression(study.ToString(), name, false);
    const SRecompressed done = RecompressStudy(m_store, study, folder, name);
    if (done.recompressed > 0) TellChanged(m_store, study);
    return Done();
}

// Kind 0 asks for nothing to be sent. Another kind is sent on by the
// auto-transmit protocols that apply to it now; none here (on a computer
// that is not the service server, or without such a protocol) means
// nothing is to be sent, which succeeds, also for a study that another
// source keeps. A protocol that applies hands the trigger to the connection
// service, whose queue sends the study; when it cannot be reached the
// trigger fails with the code of the missing connection service.
bool CLocalStoreSession::Trigger(CGUID study, const RG<CGUID>& uids, unsigned int kind, CGUID origin, bool) {
    if (kind == 0) return Done();
    if (!study.IsValid()) return Fail(kStoreErrorBadValue);
    CAutoRouteMgr routes;
    RG<CForwardiaProtocol*> applying;
    if (routes.Init()) routes.GetCurrentList(&applying, static_cast<EForwardiaTriggers>(kind), origin);
    const bool handed = applying.IsEmpty() || HandToConnectionService({study, uids, kind, origin});
    m_store->state.LogTrigger(study, kind, origin, uids, handed);
    return handed ? Done() : Fail(kStoreErrorNoConnectionService);
}

bool CLocalStoreSession::OnImport(const CSDBImport& import) {
    const unsigned long error = ImportThroughConnectionService(import);
    return error == 0 ? Done() : Fail(static_cast<unsigned int>(error));
}

bool MeasureDiskSpace(SStore* store, const CString& folder, unsigned long* totalMb, unsigned long* freeMb,
                      unsigned long* storeMb, unsigned long* studies) {
    std::vector<CString> folders;
    CString root = folder;
    {
        std::lock_guard guard(store->lock);
        for (const auto& [uid, path] : store->folders) folders.push_back(path);
        if (root.IsEmpty() && !store->root.IsEmpty()) root = store->root;
    }
    std::error_code error;
    std::filesystem::path where =
        root.IsEmpty() ? std::filesystem::current_path(error) : std::filesystem::path(NPlat::OsPath(root));
    if (!std::filesystem::exists(where, error)) where = std::filesystem::current_path(error);
    const std::filesystem::space_info space = std::filesystem::space(where, error);
    if (error) return false;
    unsigned long long bytes = 0;
    for (const CString& path : folders)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(NPlat::OsPath(path), error))
            if (entry.is_regular_file(error)) bytes += entry.file_size(error);
    constexpr unsigned long long kMb = 1024 * 1024;
    *totalMb = static_cast<unsigned long>(space.capacity / kMb);
    *freeMb = static_cast<unsigned long>(space.available / kMb);
    *storeMb = static_cast<unsigned long>((bytes + kMb - 1) / kMb);
    *studies = static_cast<unsigned long>(folders.size());
    return true;
}

bool CLocalStoreSession::OnGetDiskSpace(unsigned long* totalMb, unsigned long* freeMb, unsigned long* storeMb,
                                        unsigned long* studies, CString folder) {
    return MeasureDiskSpace(m_store, folder, totalMb, freeMb, storeMb, studies) ? Done() : Fail(kStoreErrorFiles);
}

} // namespace NLocalStore
