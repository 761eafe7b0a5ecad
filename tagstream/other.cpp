#include "tagstream/other.h"

#include "tagstream/dump.h"

#include <algorithm>
#include <utility>

namespace NDcm {

COther::COther(unsigned int length, const BYTE* bytes, bool swap) : m_bytes(length, 0), m_swap(swap) {
    if (bytes && length) std::copy(bytes, bytes + length, m_bytes.begin());
}

const std::vector<BYTE>& COther::GetLittleEndianBytes() {
    if (m_swap) {
        for (std::size_t i = 0; i + 1 < m_bytes.size(); i += 2) std::swap(m_bytes[i], m_bytes[i + 1]);
        m_swap = false;
    }
    return m_bytes;
}

void COther::Dump(CDump* dump) const {
    const int shown = static_cast<int>(std::min<std::size_t>(m_bytes.size(), 32));
    *dump << L"binary data: ";
    dump->DumpBytes(shown, m_bytes.data());
    if (shown < static_cast<int>(m_bytes.size())) *dump << L"...";
}

} // namespace NDcm
