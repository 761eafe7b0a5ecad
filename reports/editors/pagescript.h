// NPageScript: the calls of the report editors into a report page shown by
// a CWebBrowser. Each call is a short JavaScript snippet whose answer the
// caller awaits in a nested message loop, bounded in time, so that a page
// that never answers cannot hold the program; only one call waits at a
// time, and one started while another waits is refused. Texts go into
// snippets only as JSON string literals.
#pragma once

#include "platform/cstring.h"

class CWebBrowser;

namespace NPageScript {

enum class EOutcome {
    Answered, // the snippet returned: text is its value
    Failed, // the snippet threw, or nothing is shown: text says why
    TimedOut, // no answer within the time
    Busy // another call is waiting
};

struct SAnswer {
    EOutcome outcome = EOutcome::Failed;
    CString text;
    bool Ok() const { return outcome == EOutcome::Answered; }
};

// The text as a JSON string literal made of ASCII characters only: quotes,
// backslashes, control characters, "<", ">", "&" and every character
// beyond ASCII (as UTF-16 units) are escaped, so the literal cannot end
// early or close a script element.
CString JsonString(const CString& text);

// Runs body, the statements of a JavaScript function, in the page and
// returns the text of its return value ("" for undefined or null).
SAnswer Evaluate(CWebBrowser* browser, const CString& body, int timeoutSeconds);

// The file address of a local path: every byte but the unreserved ones and
// "/" percent-encoded, so that no character of the path changes the address.
CString FileUrl(const CString& path);

// Prints the page to the CUPS queue, or into the PDF file a name ending in
// ".pdf" names; Answered when the job was taken.
SAnswer Print(CWebBrowser* browser, const CString& printerName, int timeoutSeconds);

// Whether a call waits now.
bool IsWaiting();

} // namespace NPageScript
