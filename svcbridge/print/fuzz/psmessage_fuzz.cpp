// libFuzzer target over what the print service and its clients receive.
// With bit 6 of the first byte clear the rest is a request for a print
// server session whose handlers do nothing and succeed (its OnMsg); with it
// set, bits 0-4 pick a class of the catalogue (modulo its length), whose
// Read takes the block, and a message that reads is written and read back.
// Unless bit 7 is set, the block gets the code and version of the class
// (for OnMsg, of the request class) that bits 0-4 pick, so that the fuzzer
// reaches the fields; the head always gets the block's true length, as the
// transport guarantees.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh psmessage_fuzz).
#include "fieldkit/littleendian.h"
#include "svcbridge/fuzz/readback.h"
#include "svcbridge/generated/psmessages.h"
#include "svcbridge/print/psserver.h"
#include "tagstream/fuzz/quietlog.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

class CIdleServer : public CSPS_Server {
public:
    bool GetDestS(RGQ<CSPSDest>*) override { return true; }
    bool GetDest(const RG<CGUID>&, RGQ<CSPSDest>*) override { return true; }
    bool UpdateDest(const RGQ<CSPSDest>&) override { return true; }
    bool DelDest(CGUID) override { return true; }
    bool AddQueue(const RGQ<CSPSQueue>&) override { return true; }
    bool GetQueue(CGUID, RGQ<CSPSQueue>*) override { return true; }
    bool UpdateQueueState(const RGQ<CSPSQueueChange>&) override { return true; }
    bool GetLog(RGQ<CSPSLog>*) override { return true; }
    bool DelLog(const RG<CGUID>&) override { return true; }
    bool GetPool(RG<CString>*) override { return true; }
    bool UpdatePool(const RG<CString>&) override { return true; }
    bool GetOngoingS(RG<CGUID>*) override { return true; }
    bool GetOngoing(CGUID, CSPSOngoingJob*) override { return true; }
};

// The requests, in the order of the server's table.
const char* const kRequests[] = {"CDMOD_PSReqDestS_02", "CDMOD_PSReqDest_02",         "CDMOD_PSDelDest_01",
                                 "CDMOD_PSUpdateDest_02", "CDMOD_PSAddQueue_04",      "CDMOD_PSReqQueue_03",
                                 "CDMOD_PSUpdateQueueState_02", "CDMOD_PSReqLog_03",  "CDMOD_PSUpdatePool_01",
                                 "CDMOD_PSReqPool_01",  "CDMOD_PSDelLog_01",          "CDMOD_PSReqOngoingS_01",
                                 "CDMOD_PSReqOngoing_01"};

const NSvcBridge::SMessageEntry& Request(unsigned pick) {
    const char* name = kRequests[pick % std::size(kRequests)];
    for (const auto& entry : NSvcBridge::kPrintMessages)
        if (std::strcmp(entry.className, name) == 0) return entry;
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CIdleServer* server = [] {
        auto* s = new CIdleServer;
        s->AddRef();
        return s;
    }();
    if (size < 1 + 12) return 0;
    const std::uint8_t pick = data[0];
    const bool read = (pick & 0x40) != 0;
    const auto& catalogue = NSvcBridge::kPrintMessages;
    const NSvcBridge::SMessageEntry& entry = read ? catalogue[(pick & 0x1F) % std::size(catalogue)] : Request(pick & 0x1F);
    // A copy of exactly the input's bytes, so that any read beyond them is found.
    std::vector<char> block(data + 1, data + size);
    NFieldKit::PutU32(block.data() + 4, static_cast<std::uint32_t>(block.size()));
    if ((pick & 0x80) == 0) {
        std::memcpy(block.data(), entry.code, 4);
        NFieldKit::PutU32(block.data() + 8, entry.version);
    }
    if (read) {
        NSvcFuzz::ReadWriteReadBack(entry, &block);
        return 0;
    }
    OSTREL_ID* request = OstrelAllocBlock(block.size());
    std::memcpy(request, block.data(), block.size());
    OSTREL_ID* reply = nullptr;
    server->OnMsg(request, &reply);
    OstrelFreeBlock(request);
    // Every request gets exactly one reply block.
    if (!reply || reply->GetLength() < 12) __builtin_trap();
    OstrelFreeBlock(reply);
    return 0;
}
