// The wire format of the service sessions, beside the typed messages
// (svcbridge/coremessages.h): the version of the core messages, the event
// block as a server session sends it, and the texts of the session's own
// fixed layouts, which travel in the ANSI code page.
#pragma once

#include "fieldkit/ostrelid.h"
#include "platform/cstring.h"

#include <cstddef>
#include <cstdint>

namespace NSvcBridge {

// The layout version of every core message.
constexpr std::uint32_t kCoreMessageVersion = 0x20000;
// An event id that tells the client that the server closes the session.
constexpr std::uint32_t kEventClose = 0xFFFFFFFF;
// The head and the event id that precede an event's data.
constexpr std::size_t kEventHeadSize = 16;

// "Even", 16 + length bytes (not rounded): the head, the event id and the
// data; null when the length does not fit the head.
COstrelBlock MakeEventBlock(std::uint32_t eventId, const void* data, std::size_t length);

// A text into a fixed field of width bytes: its ANSI bytes, as many as fit,
// without a terminator when they fill the field; the rest of the field is
// left as it is (zero in a new block).
void PutAnsiText(char* field, std::size_t width, const CString& text);
// The text up to the first zero byte of the field, or the whole field.
CString GetAnsiText(const char* field, std::size_t width);

} // namespace NSvcBridge
