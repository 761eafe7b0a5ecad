// libFuzzer target over the database events a database-service client
// receives on its session's worker thread, handed to its list:
//   byte 0   the event: 0 a database change, 1 a folder event, any other an
//            event the client does not know (0x1000A);
//   byte 1   bit 0 the client has an owning list; bit 1 the block's stored
//            size is made the size received and its database name this
//            client's, so that the fuzzer reaches the fields and data set;
//   the rest the event block.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh oneventex_fuzz).
#include "fieldkit/littleendian.h"
#include "svcbridge/database/dbevents.h"
#include "tagstream/fuzz/quietlog.h"
#include "tasklane/sources/clientostrel.h"
#include "tasklane/tests/sourcetesting.h"

#include <cstdint>
#include <vector>

namespace {

const std::uint32_t kEvents[] = {OSTREL_EVENT_DB_CHANGED, OSTREL_EVENT_DB_FOLDER, OSTREL_EVENT_DB_NEW_IMAGE_LOCKED_STUDY};

struct SClients {
    ref_ptr<NSourceTest::CTestList> list{new NSourceTest::CTestList(L"1.2.3.4")};
    ref_ptr<CClientOstrel> owned{new CClientOstrel(list.get(), CSource(), CGUID(L"1.2.3.5"), 0)};
    ref_ptr<CClientOstrel> orphan{new CClientOstrel(nullptr, CSource(), CGUID(L"1.2.3.6"), 0)};
    NSourceTest::CEventRecorder recorder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SClients clients;
    if (size < 2) return 0;
    const std::uint32_t event = kEvents[data[0] < 2 ? data[0] : 2];
    const std::uint8_t flags = data[1];
    std::vector<unsigned char> block(data + 2, data + size);
    if ((flags & 2) && !block.empty()) {
        block[0] = 0;
        if (block.size() >= CSDB_EventData::kHeadSize)
            NFieldKit::PutU32(block.data() + 396, static_cast<std::uint32_t>(block.size()));
    }
    CClientOstrel* client = (flags & 1) ? clients.owned.get() : clients.orphan.get();
    client->OnEventEx(event, block.empty() ? nullptr : block.data(), static_cast<unsigned long>(block.size()));
    clients.recorder.Clear();
    return 0;
}
