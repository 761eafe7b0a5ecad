/*
 * Hands each entry to the installed sink or, with none, to syslog. One mutex covers the choice and
 * the call, so entries do not interleave between openlog and closelog. It is not recursive: a sink
 * must not call ReportEvent or SetEventSink.
 */
#include "platform/eventlog.h"

#include "platform/cstring.h"

#include <mutex>
#include <syslog.h>

namespace NPlat {
namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}
EventSink& Sink() {
    static EventSink s;
    return s;
}

void WriteSyslog(const CString& source, EEventType type, int id, const CString& text) {
    int prio = LOG_ERR;
    if (type == EEventType::Information)
        prio = LOG_INFO;
    else if (type == EEventType::Warning)
        prio = LOG_WARNING;
    // openlog keeps the identity by pointer: it must outlive closelog.
    const std::string ident = source.ToUtf8();
    openlog(ident.c_str(), LOG_PID, LOG_USER);
    syslog(prio, "[%d] %s", id, text.ToUtf8().c_str());
    closelog();
}

} // namespace

void ReportEvent(const CString& source, EEventType type, int id, const CString& text) {
    std::lock_guard lock(SinkMutex());
    if (Sink())
        Sink()(source, type, id, text);
    else
        WriteSyslog(source, type, id, text);
}

// Waits for a running entry to finish, so the old sink is no longer in use here once this returns.
EventSink SetEventSink(EventSink sink) {
    std::lock_guard lock(SinkMutex());
    EventSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

} // namespace NPlat
