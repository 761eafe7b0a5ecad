// The application event log: syslog, with a replaceable sink so that tests
// can see what reached it.
#pragma once

#include <functional>

class CString;

namespace NPlat {

enum class EEventType { Information, Warning, Error };

// One entry under the given source name (the program's file name).
void ReportEvent(const CString& source, EEventType type, int id, const CString& text);

using EventSink = std::function<void(const CString& source, EEventType type, int id, const CString& text)>;
// Replaces where entries go (null restores syslog); returns the previous sink.
EventSink SetEventSink(EventSink sink);

} // namespace NPlat
