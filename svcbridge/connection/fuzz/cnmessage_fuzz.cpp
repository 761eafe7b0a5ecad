// libFuzzer target over what the connection service and its clients
// receive: the first byte picks a message of the catalogue (modulo its
// length); unless bit 7 is set, the block's code and version are made the
// class's own, so that the fuzzer reaches the fields. A message that reads
// is written again, and the new block must read back and write again at the
// same size (a text whose characters grew in UTF-8 is cut to its slot on
// the first write, so bytes may still settle); an import request's data set
// is decoded as the server decodes it.
// Built with -DLV_FUZZ=ON by clang (scripts/fuzz.sh cnmessage_fuzz).
#include "fieldkit/littleendian.h"
#include "svcbridge/connection/importdata.h"
#include "svcbridge/generated/cnmessages.h"
#include "tagstream/fuzz/quietlog.h"
#include "tagstream/set.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t pick = data[0];
    const auto& catalogue = NSvcBridge::kConnectionMessages;
    const NSvcBridge::SMessageEntry& entry = catalogue[(pick & 0x7F) % std::size(catalogue)];
    // A copy of exactly the input's bytes, so that any read beyond them is found.
    std::vector<char> block(data + 1, data + size);
    if ((pick & 0x80) == 0 && block.size() >= 12) {
        std::memcpy(block.data(), entry.code, 4);
        NFieldKit::PutU32(block.data() + 8, entry.version);
    }
    auto message = entry.make();
    unsigned long length = static_cast<unsigned long>(block.size());
    if (message->Read(block.data(), &length, nullptr) != 1) return 0;
    if (auto* import = dynamic_cast<CDMOD_ImportData_01*>(message.get())) {
        NDcm::CSet set;
        NSvcBridge::ReadDcmSetFromOB(import->m_data, &set);
    }
    OSTREL_ID* raw = nullptr;
    const int written = message->Write(&raw);
    const COstrelBlock again(raw);
    if (written != 1) return 0;
    auto reread = entry.make();
    unsigned long reLength = again->GetLength();
    if (reread->Read(again.get(), &reLength, nullptr) != 1) __builtin_trap();
    OSTREL_ID* rawThird = nullptr;
    if (reread->Write(&rawThird) != 1) __builtin_trap();
    const COstrelBlock third(rawThird);
    if (third->GetLength() != again->GetLength()) __builtin_trap();
    return 0;
}
