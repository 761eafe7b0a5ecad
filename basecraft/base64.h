// NGBase64: standard base64 (RFC 4648 alphabet, "=" padding, no line
// breaks) for binary data carried in text, such as encrypted settings.
#pragma once

#include "platform/com.h"
#include "platform/types.h"

namespace NGBase64 {

// Empty for no data; empty and logged when the data is too long to encode
// or the text cannot be allocated.
_bstr_t Encode(const BYTE* data, int length);
// The number of bytes the text decodes to; 0 when its length is not a
// positive multiple of 4.
unsigned int GetDecodedLength(const _bstr_t& text);
// Decodes into exactly length bytes, which must equal GetDecodedLength(text);
// false (logged, buffer untouched) on a wrong length or a foreign character.
bool Decode(const _bstr_t& text, BYTE* buffer, int length);

} // namespace NGBase64
