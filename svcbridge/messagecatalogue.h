// The catalogue of a service's messages as svcbridge/data/gen_messages.py
// writes it from a layout table: per message class its code, version,
// fixed size, start of the variable area, log ids, slot offsets and a
// factory; per record class its fixed size and slot offsets. A server picks
// the class of a received block by code and version together.
#pragma once

#include "fieldkit/message.h"
#include "fieldkit/ostrelid.h"
#include "fieldkit/record.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace NSvcBridge {

struct SMessageEntry {
    const char* className;
    const char* code;
    std::uint32_t version;
    unsigned long fixedSize;
    unsigned long variableStart;
    int readLogId;
    int writeLogId;
    // Presence bytes at offset 12.
    unsigned flagBytes;
    const unsigned long* slots;
    const unsigned long* widths;
    // Per slot: 't' text, 'i' integer text, 'n' binary number, 's' a long
    // text in the variable area, 'r' another reference into the variable
    // area (offset and count or length).
    const char* kinds;
    int slotCount;
    std::unique_ptr<CDMessage> (*make)();
};

struct SRecordEntry {
    const char* className;
    unsigned long fixedSize;
    // Presence bytes at offset 0.
    unsigned flagBytes;
    const unsigned long* slots;
    const unsigned long* widths;
    const char* kinds;
    int slotCount;
    std::unique_ptr<CDRecord> (*make)();
};

// The class of the catalogue with the head's code and version; null when none has both.
template <std::size_t N>
std::unique_ptr<CDMessage> NewMessage(const SMessageEntry (&catalogue)[N], const OSTREL_ID& head) {
    for (const SMessageEntry& entry : catalogue)
        if (head.GetVersion() == entry.version && std::equal(entry.code, entry.code + 4, head.code))
            return entry.make();
    return nullptr;
}

} // namespace NSvcBridge
