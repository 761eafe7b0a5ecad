// libFuzzer target over what the database service and its clients receive:
// the first byte picks the reader, the rest is the block.
//   0-3    the event blocks: a change block (its fields and data set), a
//          folder block, the first and the second new-image block;
//   4 up   a message of the catalogue, (pick - 4) modulo its length; unless
//          bit 7 is set, the block's code and version are made the class's
//          own, so that the fuzzer reaches the fields. A message that reads
//          is written again and the new block read back.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh dbmessage_fuzz).
#include "fieldkit/littleendian.h"
#include "svcbridge/database/dbevents.h"
#include "svcbridge/fuzz/readback.h"
#include "svcbridge/generated/dbmessages.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

void ReadMessage(const NSvcBridge::SMessageEntry& entry, std::vector<char>* block, bool keepHead) {
    if (!keepHead && block->size() >= 12) {
        std::memcpy(block->data(), entry.code, 4);
        NFieldKit::PutU32(block->data() + 8, entry.version);
    }
    NSvcFuzz::ReadWriteReadBack(entry, block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t pick = data[0];
    // A copy of exactly the input's bytes, so that any read beyond them is found.
    std::vector<char> rest(data + 1, data + size);
    const auto length = static_cast<unsigned long>(rest.size());
    switch (pick) {
    case 0:
        if (CSDB_EventData::IsValidData(rest.data(), length)) {
            CSDB_EventData::GetID(rest.data());
            CSDB_EventData::GetAction(rest.data());
            CSDB_EventData::GetStudyUID(rest.data());
            CSDB_EventData::GetStudyUIDReplaced(rest.data());
        }
        {
            NDcm::CSet set;
            CSDB_EventChange::GetDcmSet(rest.data(), length, &set);
        }
        return 0;
    case 1:
        if (CSDB_EventFolder::IsValid(rest.data(), length)) {
            const CSDB_EventFolder folder(rest.data());
            folder.GetFirst();
            folder.GetAdded();
            folder.GetRemoved();
        }
        return 0;
    case 2: {
        const CSDB_EventNewImageLockedStudy event(rest.data(), length);
        RG<unsigned char> block;
        event.GetData(&block);
        return 0;
    }
    case 3: {
        const CSDB_EventNewImageLockedStudy2 event(rest.data(), length);
        RG<unsigned char> block;
        event.GetData(&block);
        return 0;
    }
    default: break;
    }
    const auto& catalogue = NSvcBridge::kDatabaseMessages;
    ReadMessage(catalogue[((pick & 0x7F) - 4u) % std::size(catalogue)], &rest, (pick & 0x80) != 0);
    return 0;
}
