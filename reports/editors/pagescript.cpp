/*
 * Makes asynchronous calls into a web page look synchronous. Evaluate and Print hand Await a
 * function that starts the call; Await then pumps the thread's messages until the callback has
 * stored its answer, the time is up or the program ends. Pumping can run handlers that want to
 * call the page themselves, so a flag refuses a second call while one waits. JsonString and
 * FileUrl stand apart and encode text for snippets and addresses.
 */
#include "reports/editors/pagescript.h"

#include "platform/ospath.h"
#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

namespace NPageScript {

namespace {

bool s_waiting = false; // the user-interface thread's only

// What a callback fills in; shared, because an answer may come after the
// caller gave up.
struct SPending {
    bool done = false;
    CString text;
};

// Quit means that the message pump reported the end of the program, which Await turns into a
// failure rather than a timeout.
enum class EWait { Done, TimedOut, Quit };

// Serves the thread's messages until the pending call is done or the time is up.
EWait Wait(const std::shared_ptr<SPending>& pending, int timeoutSeconds) {
    CWinApp* app = AfxGetApp();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The answer is tested before the deadline, so one that arrived while the call was being
    // started is accepted even with a timeout of 0. A handler that runs long inside PumpMessage
    // delays the deadline check.
    while (!pending->done) {
        if (!app || std::chrono::steady_clock::now() >= deadline) return EWait::TimedOut;
        if (app->GetMessagePump().PeekMessage(*app)) {
            if (!app->PumpMessage()) return EWait::Quit;
        } else {
            // A short sleep while the queue is empty keeps the loop from using a whole processor
            // core.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return EWait::Done;
}

// Clears the flag however the scope is left, an exception included; a flag left set would make
// each later call answer Busy. It does not nest, which is enough because Await refuses to start
// while it is set.
class CWaitFlag {
public:
    CWaitFlag() { s_waiting = true; }
    ~CWaitFlag() { s_waiting = false; }
    CWaitFlag(const CWaitFlag&) = delete;
    CWaitFlag& operator=(const CWaitFlag&) = delete;
};

CString NoAnswer(int timeoutSeconds) {
    CString text;
    text.Format(L"the page did not answer within %d s", timeoutSeconds);
    return text;
}

void AppendUnit(CString* out, unsigned unit) {
    wchar_t buffer[8];
    std::swprintf(buffer, 8, L"\\u%04x", unit & 0xFFFFu);
    *out += buffer;
}

} // namespace

CString JsonString(const CString& text) {
    CString out = L"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        // Goes through the unsigned type of the same width, so that a negative wchar_t of 16 bits
        // is not widened into a huge code.
        const auto c = static_cast<unsigned>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
        switch (c) {
        case '"': out += L"\\\""; break;
        case '\\': out += L"\\\\"; break;
        case '\n': out += L"\\n"; break;
        case '\r': out += L"\\r"; break;
        case '\t': out += L"\\t"; break;
        default:
            if (c < 0x20 || c == '<' || c == '>' || c == '&' || c >= 0x7F) {
                if (c > 0xFFFF) { // beyond the basic plane: a surrogate pair
                    const unsigned v = c - 0x10000;
                    AppendUnit(&out, 0xD800 + (v >> 10));
                    AppendUnit(&out, 0xDC00 + (v & 0x3FF));
                } else {
                    AppendUnit(&out, c);
                }
            } else {
                out += static_cast<wchar_t>(c);
            }
        }
    }
    return out + L"\"";
}

bool IsWaiting() { return s_waiting; }

namespace {

// Starts a call whose answer comes to the callback it is given and waits for it.
SAnswer Await(CWebBrowser* browser, int timeoutSeconds,
              const std::function<bool(std::function<void(const CString&)>)>& start, CString* answer) {
    if (s_waiting) return {EOutcome::Busy, L"another call into the page is waiting"};
    if (!browser || !browser->GetSafeHwnd()) return {EOutcome::Failed, L"no page is shown"};
    auto pending = std::make_shared<SPending>();
    // The callback holds its own share of the pending record. If the answer comes after a timeout,
    // it is written into memory that is still alive and that nobody reads any more.
    if (!start([pending](const CString& text) {
            pending->text = text;
            pending->done = true;
        }))
        return {EOutcome::Failed, L"no page is shown"};
    EWait wait;
    {
        CWaitFlag flag;
        wait = Wait(pending, timeoutSeconds);
    }
    if (wait == EWait::TimedOut) return {EOutcome::TimedOut, NoAnswer(timeoutSeconds)};
    if (wait == EWait::Quit) return {EOutcome::Failed, L"the program is ending"};
    *answer = pending->text;
    return {EOutcome::Answered, CString()};
}

} // namespace

// The snippet returns "R" plus the value or "E" plus the error message: the body "return 1;" comes
// back as "R1" and gives Answered with "1". The body sits on lines of its own, so a line comment
// at its end cannot swallow the closing brace.
SAnswer Evaluate(CWebBrowser* browser, const CString& body, int timeoutSeconds) {
    // The answer is marked, so that a thrown error and a value never mix.
    const CString script = L"(function(){try{var v=(function(){\n" + body +
                           L"\n})();return 'R'+(v===undefined||v===null?'':String(v));}"
                           L"catch(e){return 'E'+String(e&&e.message!==undefined?e.message:e);}})()";
    CString answer;
    const SAnswer waited = Await(
        browser, timeoutSeconds,
        [&](std::function<void(const CString&)> done) { return browser->RunScript(script, std::move(done)); }, &answer);
    if (!waited.Ok()) return waited;
    if (answer.Left(1) == L"R") return {EOutcome::Answered, answer.Mid(1)};
    if (answer.Left(1) == L"E") return {EOutcome::Failed, answer.Mid(1)};
    // Reached when the text carries neither mark, for example when it is empty.
    return {EOutcome::Failed, L"the page gave no answer"};
}

SAnswer Print(CWebBrowser* browser, const CString& printerName, int timeoutSeconds) {
    CString answer;
    const SAnswer waited = Await(
        browser, timeoutSeconds,
        [&](std::function<void(const CString&)> done) {
            // Await carries text only, so the bool travels as "1" or "0" and is read back below.
            return browser->Print(printerName, [done = std::move(done)](bool ok) { done(ok ? L"1" : L"0"); });
        },
        &answer);
    if (!waited.Ok()) return waited;
    if (answer != L"1") return {EOutcome::Failed, L"the printer " + printerName + L" did not take the job"};
    return {EOutcome::Answered, CString()};
}

} // namespace NPageScript

CString NPageScript::FileUrl(const CString& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    // Works on bytes, not characters: a blank becomes %20, and a character stored as several bytes
    // becomes several escapes. The unsigned type keeps both table indexes between 0 and 15.
    for (unsigned char c : NPlat::OsPath(path)) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return CString::FromUtf8(out);
}
