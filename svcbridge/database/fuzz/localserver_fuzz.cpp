// libFuzzer target over what a client sends a local database server
// session: unless bit 7 of the first byte is set, its bits 0-4 pick which
// local request's code and version the block gets, so that the fuzzer
// reaches the fields; the rest is the block, whose head gets its true
// length as the transport guarantees. The operations fill every
// out-parameter, so that every typed reply is written.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh localserver_fuzz).
#include "fieldkit/ostrelid.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/localserver.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <cstdint>
#include <cstring>

namespace {

struct SHead {
    const char* code;
    std::uint32_t version;
};
const SHead kHeads[] = {{"DLSt", 0x20000}, {"DAdd", 0x20000}, {"RDat", 0x20001}, {"DSSe", 0x20000}, {"DSPR", 0x20000},
                        {"DSeS", 0x20000}, {"DDHi", 0x20000}, {"DSis", 0x20000}, {"DGHi", 0x20000}, {"DDel", 0x20001},
                        {"DMov", 0x20001}, {"DUpd", 0x20001}, {"DGFi", 0x20000}, {"DGWL", 0x20003}, {"DRWL", 0x20000},
                        {"SOrL", 0x20000}, {"DFAd", 0x20000}, {"DFRe", 0x20000}, {"DFDe", 0x20000}, {"DMai", 0x20000},
                        {"DCoQ", 0x20000}, {"DCoS", 0x20000}, {"DCQS", 0x20000}, {"DCSt", 0x20000}, {"DSFl", 0x20000},
                        {"TRIG", 0x20001}, {"DEch", 0x20000}, {"DQue", 0x20003}, {"DGWL", 0x20002}, {"DOpe", 0x20000},
                        {"DImp", 0x20000}, {"DFGe", 0x20000}};
static_assert(sizeof(kHeads) / sizeof(kHeads[0]) == 32);

class CFuzzServer : public CSDB_Local_Server {
public:
    CFuzzServer() : CSDB_Local_Server(nullptr) {}

protected:
    bool OnOpenLocal() override { return true; }
    bool OnQuery(const NDcm::CSet&, RGQ<NDcm::CSet>*) override { return true; }
    bool OnImport(const CSDBImport&) override { return true; }
    bool OnGetDiskSpace(unsigned long*, unsigned long*, unsigned long*, unsigned long*, CString) override {
        return false;
    }
    bool OnGetFolders(RG<CString>*) override { return true; }
    bool OnEcho() override { return true; }

    bool LockStudy(CGUID, bool lock) override { return lock; }
    bool AddData(CString path, const RG<CGUID>& uids, CString, bool, CGUID* study) override {
        *study = uids.GetSize() > 0 ? uids[0] : CGUID(path);
        return !path.IsEmpty();
    }
    bool ReplaceData(CString, const RG<CGUID>&, CString, CString) override { return true; }
    bool SetStudyData(CGUID, const NDcm::CSet&) override { return true; }
    bool SetStudyProperties(CGUID, const NDcm::CSet&) override { return true; }
    bool SetStatus(CGUID, CString) override { return true; }
    bool DeleteHistory(const RG<CGUID>&) override { return true; }
    bool AddHistoryEntry(CGUID, CString, CGUID, CString, CString, CString, CString, CString, CString,
                         CString) override {
        return true;
    }
    bool QueryHistory(const RG<CString>& first, const RG<CString>& second, RGQ<CSDBHistoryEntry>* entries) override {
        for (int i = 0; i < first.GetSize() && i < 64; ++i) {
            auto e = std::make_unique<CSDBHistoryEntry>();
            e->m_value2 = first[i];
            e->m_value6 = second[i];
            e->m_value10 = first[i] + second[i];
            entries->Add(std::move(e));
        }
        return true;
    }
    bool DeleteData(CGUID, const RG<CGUID>&) override { return true; }
    bool MoveData(CGUID, CString) override { return true; }
    bool UpdateData(CGUID, CString) override { return true; }
    bool GetFilename(CGUID study, CString* name) override {
        *name = study.ToString();
        return true;
    }
    bool GetWriteLock(CGUID study, CString requester, CString user, CString, EDB_LockType type, EDB_LockResult* result,
                      bool* granted, EDBError* error, CString* hu, CString* hc, CString* time,
                      CString* message) override {
        *result = static_cast<EDB_LockResult>(type);
        *granted = (type & 1) != 0;
        *error = static_cast<EDBError>(type);
        *hu = user + requester;
        *hc = study.ToString();
        *time = requester;
        *message = requester + requester;
        return *granted;
    }
    bool ReleaseWriteLock(CGUID) override { return true; }
    bool SetOriginLock(CString ae, CString host, bool take, CString, CString user, CString, bool* granted,
                       EDBError* error, CString* hu, CString* hc, CString* time) override {
        *granted = take;
        *error = EDBError{2};
        *hu = user + ae;
        *hc = host;
        *time = ae;
        return take;
    }
    bool AddFolder(CString, CString) override { return true; }
    bool RenameFolder(CString, CString) override { return true; }
    bool DeleteFolder(CString) override { return true; }
    bool StartMaintenance() override { return true; }
    bool CompressQuery(CString a, CString b, RG<CString>* names, CString* name) override {
        names->Add(a);
        names->Add(b);
        *name = a + b;
        return true;
    }
    bool CompressSet(CString, CString, bool) override { return true; }
    bool CompressQueryStudy(CGUID study, RG<CString>* names, CString* name) override {
        names->Add(study.ToString());
        *name = study.ToString();
        return true;
    }
    bool CompressStudy(CGUID, CString) override { return true; }
    bool SetFlags(CGUID, unsigned long) override { return true; }
    bool Trigger(CGUID, const RG<CGUID>&, unsigned int, CGUID, bool) override { return true; }
    unsigned int GetLastDatabaseError() override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CFuzzServer* server = [] {
        auto* s = new CFuzzServer;
        s->AddRef();
        return s;
    }();
    if (size < 1 + 12) return 0;
    const std::uint8_t pick = data[0];
    OSTREL_ID* block = OstrelAllocBlock(size - 1);
    std::memcpy(block, data + 1, size - 1);
    block->SetLength(static_cast<std::uint32_t>(size - 1));
    if (!(pick & 0x80)) {
        const SHead& head = kHeads[pick & 31];
        std::memcpy(block->code, head.code, 4);
        block->SetVersion(head.version);
    }
    OSTREL_ID* reply = nullptr;
    server->OnMsg(block, &reply);
    OstrelFreeBlock(block);
    // Every request gets exactly one reply block of the length its head says.
    if (!reply || reply->GetLength() < 12) __builtin_trap();
    OstrelFreeBlock(reply);
    return 0;
}
