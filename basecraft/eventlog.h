// NGEventLog: the one logging call of the system. LogIf logs a line only
// when its kind is being logged; given a callable, it builds the message
// only then.
#pragma once

#include "platform/cstring.h"

#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace NGEventLog {

// Of int: a kind read from elsewhere may be none of these.
enum EKind : int { Information = 0, Warning = 1, Error = 2, Always = 3 };

// A message under construction: a format with "%1" to "%29" and the text
// form of each argument streamed in.
class CMessage {
public:
    static constexpr int kMaxArguments = 29;

    CMessage(const wchar_t* format) : m_format(format) {}
    CMessage(const CString& format) : m_format(format) {}

    CMessage& operator<<(const CString& text) { return AddArgument(text); }
    CMessage& operator<<(const wchar_t* text) { return AddArgument(CString(text)); }
    CMessage& operator<<(const char* utf8) { return AddArgument(CString::FromUtf8(utf8 ? utf8 : "")); }
    CMessage& operator<<(const std::string& utf8) { return AddArgument(CString::FromUtf8(utf8)); }
    CMessage& operator<<(const std::wstring& text) { return AddArgument(CString(text)); }
    CMessage& operator<<(double value);
    CMessage& operator<<(const void* pointer);

    // Integers in decimal; any other type through its wide stream output.
    template <class T>
    CMessage& operator<<(const T& value) {
        if constexpr (std::is_pointer_v<T>) {
            return *this << static_cast<const void*>(value);
        } else {
            return AddStreamed([](std::wostream& os, const void* v) { os << *static_cast<const T*>(v); }, &value);
        }
    }

    CString ComposeMessage() const;
    int GetArgumentCount() const { return static_cast<int>(m_args.size()); }

private:
    CMessage& AddArgument(CString text);
    CMessage& AddStreamed(void (*write)(std::wostream&, const void*), const void* value);

    CString m_format;
    std::vector<CString> m_args;
};

bool IsBeingLogged(EKind kind);
void Log(EKind kind, int id, const CMessage& message);

// While one lives on a thread, the lines that thread logs are counted, not
// written: work tried on a helper thread keeps quiet, and its caller, told
// that it would have logged, does it again where its lines come in order.
class CHeldLines {
public:
    CHeldLines();
    ~CHeldLines();
    CHeldLines(const CHeldLines&) = delete;
    CHeldLines& operator=(const CHeldLines&) = delete;
    int Count() const { return m_count; }

private:
    friend void Log(EKind, int, const CMessage&);
    CHeldLines* m_outer;
    int m_count = 0;
};

// Logs the line when lines of its kind are logged. The message is a ready
// CMessage, or a callable that returns one: that runs only when the line is
// logged, so that no argument is formatted for a line nobody sees.
template <class M>
void LogIf(EKind kind, int id, M&& message) {
    if (!IsBeingLogged(kind)) return;
    if constexpr (std::is_invocable_v<M&>)
        Log(kind, id, message());
    else
        Log(kind, id, message);
}
CString GetPrefix();
void SetPrefix(const CString& prefix);
void LogPermissionInfo(const CString& permission, bool enabled);

} // namespace NGEventLog
