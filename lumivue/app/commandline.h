// NLVCommandLine: what the program's parameters ask for. Every "/" of a
// switch counts as "-" (the path after "-dicomviewer" keeps its own);
// "-dicomviewer" is compared with its case, every other switch without,
// and each switch takes the whole parameter string.
#pragma once

#include "platform/cstring.h"

namespace NLVCommandLine {

enum EAction {
    Start,             // the start goes on
    Unsupported,       // "-x" or "-i": no longer supported
    RegServer,         // register the automation server, with its message
    SilentRegServer,   // the same without messages
    UnregServer,
    SilentUnregServer,
    Unknown            // anything else
};

struct SParsed {
    EAction action = Start;
    bool automation = false;
    bool embedding = false;
    // The medium's mount point after "-dicomviewer", whole (see MediumPath).
    CString drive;
};

SParsed Parse(CString parameters);

// The medium's path as given after "-dicomviewer": trimmed, one pair of
// enclosing double quotes and trailing slashes (but a lone "/") dropped.
CString MediumPath(CString text);

// Whether the raw command line selects the viewer configuration.
bool IsViewerCommandLine(const CString& rawCommandLine);

} // namespace NLVCommandLine
