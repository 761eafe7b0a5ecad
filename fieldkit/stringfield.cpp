#include "fieldkit/stringfield.h"

#include "basecraft/eventlog.h"
#include "fieldkit/littleendian.h"
#include "tagstream/set.h"

#include <cstring>
#include <string>

namespace NFieldKit {

int WriteLongText(void* slot, char* variableBase, unsigned long* offset, const CString& text, unsigned long max) {
    const std::string bytes = text.ToUtf8();
    if (bytes.size() > max) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 10522,
                            NGEventLog::CMessage(L"Tried to write string that was too long to fit in %1 DCM string: %2")
                                << static_cast<unsigned long long>(max) << text);
        return 0;
    }
    auto* words = static_cast<unsigned char*>(slot);
    PutU32(words, static_cast<std::uint32_t>(*offset));
    char* target = variableBase + *offset;
    std::memcpy(target, bytes.data(), bytes.size());
    // The terminator and the padding: nothing the buffer held before goes out.
    const auto reserved = static_cast<unsigned long>(Align8(bytes.size() + 1));
    std::memset(target + bytes.size(), 0, reserved - bytes.size());
    PutU32(words + 4, static_cast<std::uint32_t>(bytes.size() + 1));
    *offset += reserved;
    return 1;
}

bool CanReadLongText(const void* slot, const CDVariableArea& area) {
    const auto* words = static_cast<const unsigned char*>(slot);
    const std::uint32_t count = GetU32(words + 4);
    return count == 0 || area.Holds(GetU32(words), count);
}

int ReadLongText(const void* slot, const CDVariableArea& area, CString* text, NDcm::CSet* set, NDcm::CTag tag) {
    if (!CanReadLongText(slot, area)) return 0;
    const auto* words = static_cast<const unsigned char*>(slot);
    const std::uint32_t count = GetU32(words + 4);
    if (count == 0) {
        text->Empty();
    } else {
        const char* bytes = area.base + GetU32(words);
        *text = CString::FromUtf8(std::string_view(bytes, strnlen(bytes, count - 1)));
    }
    if (set) set->InsertValue(tag, *text);
    return 1;
}

unsigned long LongTextBufferSize(const CString& text) {
    return static_cast<unsigned long>(Align8(text.ToUtf8().size() + 1));
}

} // namespace NFieldKit
