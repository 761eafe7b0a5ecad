#include "fieldkit/fieldtext.h"

#include "tagstream/value.h"

namespace NFieldKit {

std::string Utf8Prefix(const CString& text, std::size_t limit) {
    std::string bytes = text.ToUtf8();
    if (bytes.size() <= limit) return bytes;
    std::size_t cut = limit;
    // Back over continuation bytes to the start of the character that does not fit.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.resize(cut);
    return bytes;
}

CString ValueText(const NDcm::CValue& value) {
    return NDcm::CValue::IsTextVR(value.GetVR()) ? value.GetString() : value.GetUnformattedString();
}

} // namespace NFieldKit
