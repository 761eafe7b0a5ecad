#include "platform/writehash.h"

#include <xxhash.h>

namespace NPlat {

struct CWriteHash::SState {
    XXH3_state_t* state = XXH3_createState();
    ~SState() { XXH3_freeState(state); }
};

CWriteHash::CWriteHash() : m_state(std::make_unique<SState>()) {
    m_valid = m_state->state != nullptr && XXH3_64bits_reset(m_state->state) == XXH_OK;
}

CWriteHash::~CWriteHash() = default;

void CWriteHash::Written(std::uint64_t at, const void* data, std::size_t count) {
    if (!m_valid) return;
    if (at != m_end || XXH3_64bits_update(m_state->state, data, count) != XXH_OK) {
        m_valid = false;
        return;
    }
    m_end += count;
}

std::optional<std::uint64_t> CWriteHash::Hash(std::uint64_t length) const {
    if (!m_valid || length != m_end) return std::nullopt;
    return XXH3_64bits_digest(m_state->state);
}

} // namespace NPlat
