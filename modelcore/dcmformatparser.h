// CDcmFormatParser: an Image Display Format text of DICOM printing
// (STANDARD\C,R, ROW\..., COL\...) turned into a text of the layout
// language, from which print and screen layouts are built.
#pragma once

#include "platform/cstring.h"

class CDcmFormatParser {
public:
    explicit CDcmFormatParser(const CString& input) : m_input(input) {}
    CDcmFormatParser(const CDcmFormatParser&) = default;
    CDcmFormatParser& operator=(const CDcmFormatParser&) = default;
    ~CDcmFormatParser() = default;

    // 1 with a new layout text, 0 with a new error text (the layout text
    // keeps what an earlier success made).
    virtual int Parse();
    const CString& GetLdl() const { return m_layout; }
    const CString& GetError() const { return m_error; }

private:
    CString m_input;
    CString m_layout;
    CString m_error;
};
