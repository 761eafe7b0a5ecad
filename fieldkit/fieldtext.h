// Text helpers of the field implementations (not installed with FieldKit's
// interface): UTF-8 cut to a byte limit, and an element's value as text.
#pragma once

#include "platform/cstring.h"

#include <string>

namespace NDcm {
class CValue;
}

namespace NFieldKit {

// The UTF-8 form of the text, cut after the last whole character that fits in limit bytes.
std::string Utf8Prefix(const CString& text, std::size_t limit);
// Text values as stored; numbers, tags and dates in their text form.
CString ValueText(const NDcm::CValue& value);

} // namespace NFieldKit
