// NLVLogOn: the host's side of the PACS log-on: the handler that answers the
// access control's authentication and log-off requests on the user-interface
// thread, and the start's log-on, which waits for that handler while the
// user-interface thread goes on taking its messages.
#pragma once

#include <functional>

class CWinApp;

namespace NLVLogOn {

// Attaches the handler of the authentication requests (once per process):
// a request to authenticate logs the user on through the authority on the
// thread that delivers it, the user-interface thread, and then tells the
// waiting thread so. A request to log off (with or without saving the work)
// is taken up from the message loop: the viewer's studies are let go, the
// user is logged off with an audit record, the request's text is shown, and
// the log-on runs again; when nobody logs on then, the program ends.
void AttachHandler();

// What lets the viewer's studies go before a log-off: save true asks to save
// the work first (the user may keep the studies: false, and nobody is logged
// off), false lets them go unsaved. Without one nothing is closed.
void SetStudyCloser(std::function<bool(bool save)> closer);

// The authority authenticates on a thread of its own while this thread, the
// user-interface thread, runs its messages (the log-on dialog, its boxes
// and every window's painting). True when a user is authenticated then;
// false also when the message loop was asked to end meanwhile.
bool AuthenticateAside(CWinApp& app);

// The start's log-on: with an authority that logs users on ("Pacs") the
// user is authenticated aside, and without a user the start ends (false);
// with any other the authority authenticates at once, as before, and the
// start goes on.
bool AuthenticateAtStart(CWinApp& app);

} // namespace NLVLogOn
