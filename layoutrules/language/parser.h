// The parser of the layout-definition language: one call reads a whole
// definition from a scanner and builds the layout tree it describes.
#pragma once

#include "layoutrules/treedef.h"
#include "platform/cstring.h"

#include <memory>

class CVLayoutScanner;

// The state of one parse, read by its caller afterwards.
class CVLayoutParseContext {
public:
    // The root, once the layout box has been read whole.
    std::unique_ptr<CVLayoutDef> result;
    // Why the text was refused; empty after a plain syntax error.
    CString error;
    // The layout name as soon as it has been read, so that a refused
    // layout can still be named.
    CString name;
};

// 0: accepted, the root in the context; 1: refused; 2: nested too deeply
// for the parser's stack.
int ParseLayoutDefinition(CVLayoutParseContext& context, CVLayoutScanner& scanner);

// Logs a short parser message (10727) when errors are being logged.
void ReportParseMessage(const char* text);
