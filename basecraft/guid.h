// CGUID: a DICOM unique identifier held as text, with the DICOM syntax test,
// an ordering for sorted containers, list conversions and the entry points
// of the system's UID generator (basecraft/guidgen.h).
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class CGUID {
public:
    // The text is kept as given: blanks or a trailing dot stay part of it.
    CGUID(CString text = CString()) : m_text(std::move(text)) {}

    CString ToString() const { return m_text; }
    // Counted in UTF-16 code units, as the text travels on the wire.
    int GetLength() const { return m_text.Utf16Length(); }
    // Set at all: true for any non-empty text, even one that is no UID.
    bool IsValid() const { return !m_text.IsEmpty(); }

    // At most 64 characters, components of digits separated by single
    // dots, no leading zero in a component of more than one digit.
    static bool IsValidDicomUID(const CGUID& uid);

    // Equality and order look at the length first and then run from the end
    // of the text: UIDs from one source share long prefixes. The order is
    // not lexicographic (9 < 10; 2.11 < 1.21).
    friend bool operator==(const CGUID& a, const CGUID& b);
    friend bool operator<(const CGUID& a, const CGUID& b);

    // Initialises the process's generator once; see CGUidGenerator::Init.
    static bool InitGenerator(CString applicationId, CString serialNumber);
    // A new UID for an object of the given data type; empty on failure.
    static CGUID GenerateUID(CString dataType);
    // The UID of this installation; empty before InitGenerator.
    static CGUID GetDeviceUID();

    static void Convert(const RG<CGUID>& uids, RG<CString>* texts);
    // No syntax test: every string becomes a UID as it stands.
    static void Convert(const RG<CString>& texts, RG<CGUID>* uids);
    static CString Join(const RG<CGUID>& uids, CString separator);
    static void Split(RG<CGUID>* uids, CString text, CString separator);

private:
    CString m_text;
};
