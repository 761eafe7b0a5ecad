// CRegReadCache: what reads of one registry layer file found, kept while no
// connection of any process has committed to the file since. The commits
// are seen in the header of the file's write-ahead log index (the "-shm"
// file, whose format SQLite documents), which every commit rewrites: a read
// answered from here costs one small read of that file instead of a
// transaction and its statements. (Internal to the registry.)
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace NPlat {

class CRegReadCache {
public:
    // The state of the file as its index header tells it: both copies of
    // the header, which a commit writes one after the other.
    using CToken = std::array<unsigned char, 96>;

    struct SValue {
        bool found = false;
        std::uint32_t type = 0;
        std::string raw;
    };

    // What one read found on the way, for keeping once the state it was
    // read at is known to be the one the read began at.
    struct CFound {
        void Child(long long parent, const std::string& folded, long long id) {
            children.push_back({{parent, folded}, id});
        }
        void Key(long long id, bool exists) { keys.push_back({id, exists}); }
        void Value(long long key, const std::string& folded, SValue value) {
            values.push_back({{key, folded}, std::move(value)});
        }
        std::vector<std::pair<std::pair<long long, std::string>, long long>> children;
        std::vector<std::pair<long long, bool>> keys;
        std::vector<std::pair<std::pair<long long, std::string>, SValue>> values;
    };

    explicit CRegReadCache(const std::string& layerPath) : m_shmPath(layerPath + "-shm") {}
    ~CRegReadCache();
    CRegReadCache(const CRegReadCache&) = delete;
    CRegReadCache& operator=(const CRegReadCache&) = delete;

    // The file's state now; false when it cannot be told (no index, a
    // commit under way, a format this does not know): nothing is kept then.
    bool ReadToken(CToken* token);
    // Starts a read at the state token: what was kept for another state goes.
    void Begin(const CToken& token);
    // Whether the state is still the one the read began at (what a read
    // found may be kept then).
    bool Unchanged(const CToken& begun);

    // The kept answers, null when not kept: a key's row below a parent (0:
    // none), whether a row is a key, a key's value.
    const long long* FindChild(long long parent, const std::string& folded) const;
    const bool* FindKey(long long id) const;
    const SValue* FindValue(long long key, const std::string& folded) const;
    void Keep(CFound&& found);

private:
    void Clear();

    std::string m_shmPath;
    int m_fd = -1;
    bool m_valid = false;
    CToken m_token{};
    std::map<std::pair<long long, std::string>, long long> m_children; // 0: no such child
    std::map<long long, bool> m_keys;
    std::map<std::pair<long long, std::string>, SValue> m_values;
};

} // namespace NPlat
