// libFuzzer target over what a client sends a query/retrieve server
// session: the first byte picks the reply version (bits 0-1: 0, 1, 2 or 4)
// and, unless bit 7 is set, which request's code and version the block
// gets (bits 2-4), so that the fuzzer reaches the fields; the rest is the
// block, whose head gets its true length as the transport guarantees.
// The session answers every query with the query set and two results at
// the query's level, so that every reply generation is written.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh qrserver_fuzz).
#include "fieldkit/littleendian.h"
#include "fieldkit/ostrelid.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/qrserver.h"
#include "svcbridge/database/querykeys.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct SHead {
    const char* code;
    std::uint32_t version;
};
const SHead kHeads[] = {{"DOpe", 0x20000}, {"DQue", 0x20000}, {"DQue", 0x20003}, {"DDSK", 0x20000},
                        {"DImp", 0x20000}, {"DFGe", 0x20000}, {"DEch", 0x20000}, {"DQue", 0x20001}};

class CFuzzServer : public CSDB_QR_Server {
public:
    CFuzzServer() : CSDB_QR_Server(nullptr) {}
    unsigned m_version = 4;

protected:
    unsigned GetReplyVersion() const override { return m_version; }
    bool OnOpenLocal() override { return true; }
    bool OnOpenDatabase(CString name) override { return !name.IsEmpty(); }
    bool OnQuery(const NDcm::CSet& query, RGQ<NDcm::CSet>* results) override {
        for (int i = 0; i < 2; ++i) {
            auto set = std::make_unique<NDcm::CSet>();
            set->Copy(query);
            NSvcBridge::NQueryKeys::PutText(set.get(), NDcm::CTag(0x0020, 0x0013), i ? L"2" : L"1");
            results->Add(std::move(set));
        }
        return true;
    }
    bool OnImport(const CSDBImport& import) override { return import.m_seriesUids.GetSize() < 1000; }
    bool OnGetDiskSpace(unsigned long* a, unsigned long* b, unsigned long* c, unsigned long* d, CString) override {
        *a = *b = *c = *d = 1;
        return true;
    }
    bool OnGetFolders(RG<CString>* folders) override {
        folders->Add(L"Inbox");
        return true;
    }
    bool OnEcho() override { return true; }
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
    static const unsigned kVersions[] = {0, 1, 2, 4};
    server->m_version = kVersions[pick & 3];
    OSTREL_ID* block = OstrelAllocBlock(size - 1);
    std::memcpy(block, data + 1, size - 1);
    block->SetLength(static_cast<std::uint32_t>(size - 1));
    if (!(pick & 0x80)) {
        const SHead& head = kHeads[(pick >> 2) & 7];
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
