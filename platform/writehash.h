// The running hash of a file's bytes as they are written from its start, one
// after another: any write elsewhere gives it up, so that a hash it gives is
// the hash of the file's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace NPlat {

class CWriteHash {
public:
    CWriteHash();
    ~CWriteHash();
    CWriteHash(const CWriteHash&) = delete;
    CWriteHash& operator=(const CWriteHash&) = delete;

    // The count bytes written at offset at; the hash is given up unless they
    // follow the bytes hashed so far.
    void Written(std::uint64_t at, const void* data, std::size_t count);
    // Gives the hash up (the file changed in a way not seen here).
    void Drop() { m_valid = false; }
    // The hash of the file's first length bytes, when those are exactly the
    // bytes hashed; none otherwise.
    std::optional<std::uint64_t> Hash(std::uint64_t length) const;

private:
    struct SState;
    std::unique_ptr<SState> m_state;
    std::uint64_t m_end = 0;
    bool m_valid = true;
};

} // namespace NPlat
