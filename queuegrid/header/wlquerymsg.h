// The message texts and box styles that the query row and its date and
// time fields share.
#pragma once

namespace NWLQueryMsg {

inline constexpr unsigned int kBadDateTextId = 10216;
inline constexpr unsigned int kQueryCaptionId = 10157;
// The message box's exclamation sign.
inline constexpr unsigned int kExclamation = 0x30;
// The user's own locale for formatting.
inline constexpr unsigned long kUserLocale = 1024;

} // namespace NWLQueryMsg
