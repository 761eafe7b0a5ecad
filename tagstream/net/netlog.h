// The log call of the network layer: a line is built only when its kind is
// being logged.
#pragma once

#include "basecraft/eventlog.h"

namespace NNet {

inline void LogLine(NGEventLog::EKind kind, int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(kind)) NGEventLog::Log(kind, id, message);
}

} // namespace NNet
