#include "tagstream/charsetkinds.h"

namespace NDcm {

CCharsetDB::CCharsetDB(int ir, std::string escape) : CCharset(ir, false, std::move(escape)) {
    m_decode.max_load_factor(4.0f);
    m_decode.rehash(8);
    m_encode.max_load_factor(4.0f);
    m_encode.rehash(8);
}

void CCharsetDB::Store(unsigned int code, wchar_t unit) {
    m_decode[code] = unit;
    m_encode[unit] = code;
    MarkEncodable(unit);
}

// Whole texts of these sets are decoded character by character by the
// Specific Character Set, which knows where each set's run ends.
CString CCharsetDB::Decode(const char*, int, char) const { return CString(); }

wchar_t CCharsetDB::DecodeChar(const char** cursor, char) const {
    const auto high = static_cast<unsigned char>((*cursor)[0]);
    const auto low = static_cast<unsigned char>((*cursor)[1]);
    *cursor += 2;
    const auto found = m_decode.find(static_cast<unsigned int>(high) << 8 | low);
    return found == m_decode.end() ? L'?' : found->second;
}

bool CCharsetDB::EncodeChar(RG<char>* out, wchar_t unit) const {
    const auto found = m_encode.find(unit);
    if (found == m_encode.end()) return false;
    out->Add(static_cast<char>(found->second >> 8 & 0xFF));
    out->Add(static_cast<char>(found->second & 0xFF));
    return true;
}

void CCharsetJP::AddMapping(unsigned int code, wchar_t unit) { Store(code, unit); }

void CCharsetKR::AddMapping(unsigned int code, wchar_t unit) { Store(code + 0x8080, unit); }

} // namespace NDcm
