// The error of a failed script run, as one line for a user or the log.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class IActiveScriptError;

class COstrelScriptError : public CRefObject {
public:
    COstrelScriptError() = default;
    // Reads the engine's error; after a time-out only "Timeout occurred".
    bool Init(IActiveScriptError* error, bool timedOut);
    // "Script error <description>[(<code>)][ in line <l>, column <c>:<line text>]"
    CString GetText() const;

    void SetDescription(const CString& description) { m_description = description; }
    const CString& GetDescription() const { return m_description; }
    int GetCode() const { return m_code; }
    int GetLine() const { return m_line; }
    int GetColumn() const { return m_column; }
    const CString& GetSourceLine() const { return m_sourceLine; }

private:
    int m_code = 0;
    CString m_description;
    int m_line = -1;
    int m_column = -1;
    CString m_sourceLine;
};
