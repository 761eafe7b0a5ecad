/*
 * Composes messages with numbered placeholders and hands them to the shared stream g_logstrm.
 * Arguments become text as they are streamed in, but the placeholders are filled only in Log, so a
 * held line is counted without being composed.
 */
#include "basecraft/eventlog.h"

#include "basecraft/logstream.h"

#include <iomanip>
#include <sstream>

namespace NGEventLog {

CMessage& CMessage::AddArgument(CString text) {
    // Arguments past the limit are dropped silently.
    if (static_cast<int>(m_args.size()) < kMaxArguments) m_args.push_back(std::move(text));
    return *this;
}

CMessage& CMessage::AddStreamed(void (*write)(std::wostream&, const void*), const void* value) {
    std::wostringstream os;
    write(os, value);
    return AddArgument(CString(os.str()));
}

CMessage& CMessage::operator<<(double value) {
    std::wostringstream os;
    os << value;
    return AddArgument(CString(os.str()));
}

CMessage& CMessage::operator<<(const void* pointer) {
    std::wostringstream os;
    // Two hex digits per byte: 16 where a pointer has 8 bytes.
    os << std::hex << std::setfill(L'0') << std::setw(static_cast<int>(sizeof(void*) * 2))
       << reinterpret_cast<std::uintptr_t>(pointer);
    return AddArgument(CString(os.str()));
}

CString CMessage::ComposeMessage() const {
    // Highest number first, so that "%1" never eats the start of "%10".
    CString text = m_format;
    for (int i = static_cast<int>(m_args.size()); i >= 1; --i)
        text.Replace(FormatString(L"%%%d", i), m_args[static_cast<std::size_t>(i - 1)]);
    return text;
}

bool IsBeingLogged(EKind kind) { return g_logstrm.IsBeingLogged(kind); }

namespace {
thread_local CHeldLines* t_held = nullptr;
} // namespace

// Holders form a stack for each thread: the newest one counts, and its destructor restores the
// outer one. They must therefore end in reverse order, on the thread that made them.
CHeldLines::CHeldLines() : m_outer(t_held) { t_held = this; }

CHeldLines::~CHeldLines() { t_held = m_outer; }

void Log(EKind kind, int id, const CMessage& message) {
    if (t_held) {
        ++t_held->m_count;
        return;
    }
    g_logstrm.Log(kind, id, message.ComposeMessage());
}

CString GetPrefix() { return CGLogStream::GetPrefix(); }

void SetPrefix(const CString& prefix) { CGLogStream::SetPrefix(prefix); }

void LogPermissionInfo(const CString& permission, bool enabled) {
    if (IsBeingLogged(Information))
        Log(Information, 10561, CMessage(L"Permission %1abled: %2") << (enabled ? L"en" : L"dis") << permission);
}

} // namespace NGEventLog
