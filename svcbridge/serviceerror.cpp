#include "svcbridge/serviceerror.h"

#include "basecraft/memfile_sharedbuf.h"
#include "basecraft/strutil.h"
#include "fieldkit/littleendian.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The smallest room a text takes in a buffer: its length and the terminating zero.
constexpr std::uint64_t kLeastTextBytes = 4 + 2;

} // namespace

CString CSError::CreateLocalizedError(FLookup lookup) const {
    if (m_code == kNoCode) return NGStrUtil::Join(m_texts, L"/");
    CString message = lookup ? lookup(m_code) : CString();
    if (message.IsEmpty())
        return FormatString(L"ERROR: Could not find error string for code %lu", static_cast<unsigned long>(m_code));
    // One placeholder after the other on the growing result: "%1" goes before "%10".
    for (int i = 0; i < m_texts.GetSize(); ++i) message.Replace(FormatString(L"%%%d", i + 1), m_texts[i]);
    return message;
}

void CSError::Write(ref_ptr<CSharedBuf>* out) const {
    std::string bytes(8, '\0');
    NFieldKit::PutU32(bytes.data(), static_cast<std::uint32_t>(m_code));
    NFieldKit::PutU32(bytes.data() + 4, static_cast<std::uint32_t>(m_texts.GetSize()));
    for (const CString& text : m_texts) {
        const std::string utf16 = text.ToUtf16LE() + std::string(2, '\0');
        char length[4];
        NFieldKit::PutU32(length, static_cast<std::uint32_t>(utf16.size()));
        bytes.append(length, 4);
        bytes += utf16;
    }
    auto* buffer = new CSharedBufNew(true, nullptr, static_cast<unsigned int>(bytes.size()));
    ref_ptr<CSharedBuf> held(buffer);
    if (!bytes.empty()) std::memcpy(buffer->GetWritableData(), bytes.data(), bytes.size());
    *out = held;
}

bool CSError::Read(const CSharedBuf* buffer) {
    if (!buffer) {
        m_code = kNoCode;
        m_texts.RemoveAll();
        return true;
    }
    const auto* data = static_cast<const unsigned char*>(buffer->GetData());
    const std::uint64_t size = buffer->GetLength();
    if (size < 8) return false;
    m_code = NFieldKit::GetU32(data);
    const std::uint64_t count = NFieldKit::GetU32(data + 4);
    // A peer's count is believed only as far as the buffer could hold that many texts.
    if (count > (size - 8) / kLeastTextBytes) return false;
    std::uint64_t at = 8;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (size - at < 4) return false;
        const std::uint64_t length = NFieldKit::GetU32(data + at);
        at += 4;
        if (length < 2 || length % 2 != 0 || length > size - at) return false;
        // The last unit is the terminator's place, whatever it holds.
        CString text = CString::FromUtf16LE(data + at, static_cast<std::size_t>(length - 2));
        const int end = text.Find(L'\0');
        if (end >= 0) text = text.Left(end);
        m_texts.Add(std::move(text));
        at += length;
    }
    return at == size;
}
