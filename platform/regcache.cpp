#include "platform/regcache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace NPlat {

namespace {
// The index header: two copies of 48 bytes; its first word is the format
// (3007000), the twelfth byte says whether it has been written at all.
constexpr std::size_t kHeaderCopy = 48;
constexpr std::uint32_t kIndexFormat = 3007000;
constexpr std::size_t kIsInitAt = 12;
// Kept answers beyond this are dropped all at once: a layer holds far fewer
// than this that one program reads again and again.
constexpr std::size_t kMostKept = 8192;
} // namespace

CRegReadCache::~CRegReadCache() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CRegReadCache::ReadToken(CToken* token) {
    // (The index appears with the first read of the file in its journal mode.)
    if (m_fd < 0) m_fd = ::open(m_shmPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return false;
    ssize_t got;
    do {
        got = ::pread(m_fd, token->data(), token->size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(token->size())) return false;
    std::uint32_t format = 0;
    std::memcpy(&format, token->data(), sizeof format);
    // (The index is in the machine's byte order.)
    if (format != kIndexFormat || (*token)[kIsInitAt] == 0) return false;
    // Copies that differ: a commit is writing them now.
    return std::memcmp(token->data(), token->data() + kHeaderCopy, kHeaderCopy) == 0;
}

void CRegReadCache::Begin(const CToken& token) {
    if (m_valid && token == m_token) return;
    Clear();
    m_token = token;
    m_valid = true;
}

bool CRegReadCache::Unchanged(const CToken& begun) {
    CToken now;
    return m_valid && begun == m_token && ReadToken(&now) && now == begun;
}

const long long* CRegReadCache::FindChild(long long parent, const std::string& folded) const {
    const auto it = m_children.find({parent, folded});
    return it == m_children.end() ? nullptr : &it->second;
}

const bool* CRegReadCache::FindKey(long long id) const {
    const auto it = m_keys.find(id);
    return it == m_keys.end() ? nullptr : &it->second;
}

const CRegReadCache::SValue* CRegReadCache::FindValue(long long key, const std::string& folded) const {
    const auto it = m_values.find({key, folded});
    return it == m_values.end() ? nullptr : &it->second;
}

void CRegReadCache::Keep(CFound&& found) {
    if (m_children.size() + m_keys.size() + m_values.size() >= kMostKept) Clear();
    for (auto& child : found.children) m_children[std::move(child.first)] = child.second;
    for (const auto& key : found.keys) m_keys[key.first] = key.second;
    for (auto& value : found.values) m_values[std::move(value.first)] = std::move(value.second);
}

void CRegReadCache::Clear() {
    m_children.clear();
    m_keys.clear();
    m_values.clear();
}

} // namespace NPlat
