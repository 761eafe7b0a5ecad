// Fuzz support of the message catalogues: a message that reads the block is
// written again, and what it wrote must read back.
#pragma once

#include "svcbridge/messagecatalogue.h"

#include <vector>

namespace NSvcFuzz {

inline void ReadWriteReadBack(const NSvcBridge::SMessageEntry& entry, std::vector<char>* block) {
    auto message = entry.make();
    unsigned long length = static_cast<unsigned long>(block->size());
    if (message->Read(block->data(), &length, nullptr) != 1) return;
    OSTREL_ID* raw = nullptr;
    const int written = message->Write(&raw);
    const COstrelBlock again(raw);
    if (written != 1) return;
    auto reread = entry.make();
    unsigned long size = again->GetLength();
    if (reread->Read(again.get(), &size, nullptr) != 1) __builtin_trap();
}

} // namespace NSvcFuzz
