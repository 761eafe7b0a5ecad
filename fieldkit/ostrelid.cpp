#include "fieldkit/ostrelid.h"

#include "fieldkit/littleendian.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

using namespace NFieldKit;

std::uint32_t OSTREL_ID::GetLength() const { return GetU32(length); }
void OSTREL_ID::SetLength(std::uint32_t value) { PutU32(length, value); }
std::uint32_t OSTREL_ID::GetVersion() const { return GetU32(version); }
void OSTREL_ID::SetVersion(std::uint32_t value) { PutU32(version, value); }

OSTREL_ID* OstrelAllocBlock(std::size_t size) {
    // Value-initialised: padding and gaps of a block never carry stale heap bytes to a peer.
    auto* bytes = new unsigned char[std::max(size, sizeof(OSTREL_ID))]();
    return reinterpret_cast<OSTREL_ID*>(bytes);
}

void OstrelFreeBlock(OSTREL_ID* block) { delete[] reinterpret_cast<unsigned char*>(block); }

std::wostream& operator<<(std::wostream& os, const OSTREL_ID& head) {
    for (char c : head.code) os << (c >= 0x20 && c < 0x7F ? static_cast<wchar_t>(c) : L'.');
    const auto flags = os.flags();
    os << std::setw(8) << L' ' << std::hex << std::nouppercase << head.GetVersion();
    os.flags(flags);
    return os;
}
