/*
 * Keeps a double-byte repertoire as two arrays of pairs, code to unit and unit to code. Store
 * appends to both while mappings come in and Finish sorts them; the binary searches of DecodeChar
 * and EncodeChar hold only after that.
 */
#include "tagstream/charsetkinds.h"

#include <algorithm>
#include <iterator>

namespace NDcm {
namespace {

// Sorted by key, of equal keys the one stored last kept.
template <class K, class V>
void SortKeepingLast(std::vector<std::pair<K, V>>* table) {
    // The sort must be stable: equal keys stay in the order they were stored, so the last of a run
    // is the latest mapping.
    std::stable_sort(table->begin(), table->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto kept = table->begin();
    for (auto it = table->begin(); it != table->end(); ++it) {
        if (std::next(it) != table->end() && std::next(it)->first == it->first) continue;
        *kept++ = *it;
    }
    table->erase(kept, table->end());
    table->shrink_to_fit();
}

template <class K, class V>
const V* Find(const std::vector<std::pair<K, V>>& table, K key) {
    const auto found =
        std::lower_bound(table.begin(), table.end(), key, [](const auto& entry, K k) { return entry.first < k; });
    return found != table.end() && found->first == key ? &found->second : nullptr;
}

} // namespace

CCharsetDB::CCharsetDB(int ir, std::string escape) : CCharset(ir, false, std::move(escape)) {}

void CCharsetDB::Store(unsigned int code, wchar_t unit) {
    m_decode.emplace_back(code, unit);
    m_encode.emplace_back(unit, code);
    MarkEncodable(unit);
}

void CCharsetDB::Finish() {
    // Each table drops its duplicates separately: of two codes for one unit both still decode, but
    // the unit encodes to the later one.
    SortKeepingLast(&m_decode);
    SortKeepingLast(&m_encode);
}

// Whole texts of these sets are decoded character by character by the
// Specific Character Set, which knows where each set's run ends.
CString CCharsetDB::Decode(const char*, int, char) const { return CString(); }

// Reads two bytes with no length check, so the caller makes sure both are there. The cursor moves
// by two even without a mapping.
wchar_t CCharsetDB::DecodeChar(const char** cursor, char) const {
    const auto high = static_cast<unsigned char>((*cursor)[0]);
    const auto low = static_cast<unsigned char>((*cursor)[1]);
    *cursor += 2;
    const wchar_t* found = Find(m_decode, static_cast<unsigned int>(high) << 8 | low);
    return found ? *found : L'?';
}

bool CCharsetDB::EncodeChar(RG<char>* out, wchar_t unit) const {
    const unsigned int* found = Find(m_encode, unit);
    if (!found) return false;
    out->Add(static_cast<char>(*found >> 8 & 0xFF));
    out->Add(static_cast<char>(*found & 0xFF));
    return true;
}

void CCharsetJP::AddMapping(unsigned int code, wchar_t unit) { Store(code, unit); }

// Sets the high bit of both bytes: 0x3021 is stored as 0xB0A1.
void CCharsetKR::AddMapping(unsigned int code, wchar_t unit) { Store(code + 0x8080, unit); }

} // namespace NDcm
