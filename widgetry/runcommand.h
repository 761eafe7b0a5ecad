// Putting the dialogs to work for callers elsewhere: a command run on a
// worker thread of its own behind a modal wait dialog, and the checks of
// dialog fields that must not be empty or blank.
#pragma once

#include "platform/cstring.h"

class CDataExchange;
class CGCmd;
class CWnd;

namespace NUIWndUtils {

// Runs the command on a processor of its own while a modal wait dialog
// shows its progress. True when it finished successfully. A cancel (the
// user's, or the command's own) stores true in cancelled (when given); a
// failure has shown the command's error and leaves cancelled alone. The
// command has stopped and the worker thread ended when it returns.
bool RunCommand(bool* cancelled, CGCmd* command, CWnd* parent);

} // namespace NUIWndUtils

// Checks while the exchange saves and validates; a bad value shows its
// message (19021 empty, 19022 blanks only) and fails the exchange.
void DDV_NotEmpty(CDataExchange* dx, const CString& value);
void DDV_NoSpacesOnly(CDataExchange* dx, const CString& value);
void DDV_NotEmptyEx(CDataExchange* dx, const CString& value);
