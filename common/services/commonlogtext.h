// The texts of Common's own event-log lines, kept with its other texts in
// its language bundle.
#pragma once

#include "basecraft/eventlog.h"
#include "platform/cstring.h"

namespace NLVCommonLog {

// The line's format from the bundle, its "%n" slots still open.
NGEventLog::CMessage Message(unsigned int id);

// Logs the line only when its kind is logged; build adds the arguments.
template <class F>
void LogIf(NGEventLog::EKind kind, int id, F&& build) {
    NGEventLog::LogIf(kind, id, [&] {
        NGEventLog::CMessage message = Message(static_cast<unsigned int>(id));
        build(message);
        return message;
    });
}

inline void LogIf(NGEventLog::EKind kind, int id) {
    NGEventLog::LogIf(kind, id, [&] { return Message(static_cast<unsigned int>(id)); });
}

} // namespace NLVCommonLog
