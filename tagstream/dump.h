// NDcm::CDump: the readable 8-bit dump of DICOM data for diagnostics, with
// indentation and escaped forms for characters that do not fit, into a file
// or, line by line, into the log; and the UID text operator that every
// readable form of the toolkit uses.
#pragma once

#include "basecraft/eventlog.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

#include <iosfwd>
#include <memory>
#include <string>

class CFile;
class CGUID;

namespace NDcm {

class CElement;
class CSet;
class CValue;

class CDump {
public:
    // Owns the file; without one, writes to the standard output. The set
    // gives the lengths and descriptions of the elements dumped.
    explicit CDump(CFile* file = nullptr, const CSet* set = nullptr);
    // A dump on the standard error stream of the process's console, for
    // the diagnostic Dump() of values and data sets.
    static std::unique_ptr<CDump> OnStandardError();
    ~CDump();
    CDump(const CDump&) = delete;
    CDump& operator=(const CDump&) = delete;

    // Characters up to 126 as they are, up to 255 as "[XX]", above as "[XXXX]".
    CDump& operator<<(const wchar_t* text);
    CDump& operator<<(const CString& text) { return *this << text.GetString(); }
    CDump& operator<<(int value);
    CDump& operator<<(unsigned int value);
    CDump& operator<<(unsigned long value);
    CDump& operator<<(double value);
    CDump& operator<<(const CGUID& uid);
    CDump& operator<<(EVR vr);
    CDump& operator<<(CTag tag);
    // The value's own dump.
    CDump& operator<<(const CValue& value);
    // The element's line: head, value and description; a sequence or pixel
    // data goes on the following lines, one level deeper.
    CDump& operator<<(const CElement& element);

    // The set whose elements are being dumped (lengths, descriptions).
    const CSet* GetSet() const { return m_set; }
    void SetSet(const CSet* set) { m_set = set; }

    // Text shorter than the minimum field width is padded with blanks; 0 pads nothing.
    void SetWidth(int width) { m_width = width; }
    // The tag, ", ", the VR, ", [", the length in decimal and "]: ".
    void WriteElementHead(CTag tag, EVR vr, unsigned int length);

    // "<n> <noun>", with "s" added unless n is 1.
    static CString StrNumber(int n, CString noun);
    // Printable bytes as they are, others as "<XX>".
    void DumpBytes(int length, const unsigned char* data);

    // The dump of the set into the log, one line per dump line, when lines
    // of that kind are being logged. The log is plain text: the values of
    // the patient group (0010,xxxx), which hold patients' names, IDs, birth
    // dates and addresses, are left out; their tags and VRs stay.
    static void LogDcmSet(NGEventLog::EKind kind, const CSet& set);

    // Changes the nesting by delta levels of four blanks.
    void SetIndent(int delta);
    // The indentation of the current nesting.
    void WritePrefix();

private:
    void Write(const CString& text);
    // Writes a field, padded to the minimum width.
    void Field(CString text);

    std::unique_ptr<CFile> m_file;
    const CSet* m_set = nullptr;
    // LogDcmSet's dump collects its bytes here.
    std::string* m_memory = nullptr;
    bool m_withholdPatientData = false;
    bool m_toStdout = false;
    bool m_toStderr = false;
    CString m_indent;
    int m_width = 0;
};

} // namespace NDcm

// The UID text and, when the toolkit knows the UID, " [" its description "]".
std::wostream& operator<<(std::wostream& os, const CGUID& uid);
