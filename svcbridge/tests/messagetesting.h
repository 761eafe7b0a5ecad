// Test helpers for the services' message classes: a message written as
// the bytes of its block, list entries added in place, pieces of expected
// bytes, a table of worked blocks checked at the offsets it names, and
// the checks over every class of a catalogue.
#pragma once

#include "basecraft/rgq.h"
#include "fieldkit/littleendian.h"
#include "fieldkit/module.h"
#include "fieldkit/tests/blocktesting.h"
#include "svcbridge/messagecatalogue.h"
#include "testsupport/logcapture.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NTest {

// The block the message writes, as bytes.
inline std::string Write(const CDModule& message) {
    OSTREL_ID* raw = nullptr;
    EXPECT_EQ(message.Write(&raw), 1);
    const COstrelBlock block(raw);
    return BlockBytes(block.get());
}

// A new entry at the end of the list.
template <class T>
T* Append(RGQ<T>* list) {
    return list->GetAt(list->Add(std::make_unique<T>()));
}

inline std::string U32(std::uint32_t value) { return CBytes().U32(value).Str(); }
inline std::string Text(const std::string& text, std::size_t width) { return CBytes().Text(text, width).Str(); }

// Bytes expected at an offset of a block.
struct SExpect {
    std::size_t at;
    std::string bytes;
};

// A block worked out by hand: its size and the bytes at some offsets.
struct SWorked {
    const char* name;
    std::function<std::string()> block;
    std::size_t size;
    std::vector<SExpect> expect;
};

// Checks the block of a worked case; sizeInHead where the block's head
// gives its size.
inline void ExpectWorked(const SWorked& c, bool sizeInHead = true) {
    SCOPED_TRACE(c.name);
    const std::string block = c.block();
    ASSERT_EQ(block.size(), c.size);
    if (sizeInHead) {
        EXPECT_EQ(NFieldKit::GetU32(block.data() + 4), c.size);
    }
    for (const SExpect& e : c.expect)
        EXPECT_EQ(Difference(block.substr(e.at, e.bytes.size()), e.bytes), "") << "at " << e.at;
}

// A test over every message class of a catalogue, with the log captured.
class CCatalogueTest : public ::testing::TestWithParam<NSvcBridge::SMessageEntry> {
protected:
    CTempDir m_dir;
    CLogCapture m_log{m_dir / "log.txt"};
};

// A block of the entry's class under another version is refused whole and
// logged once under the class's read id.
inline void ExpectOtherVersionRefused(const NSvcBridge::SMessageEntry& entry, std::string block, std::uint32_t version,
                                      const CLogCapture& log) {
    NFieldKit::PutU32(block.data() + 8, version);
    unsigned long length = block.size();
    EXPECT_EQ(entry.make()->Read(block.data(), &length, nullptr), 0);
    EXPECT_EQ(length, 0u);
    const auto lines = log.Logged(entry.readLogId);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Unknown version of module: " + std::string(entry.code, 4)), std::string::npos) << lines[0];
}

} // namespace NTest
