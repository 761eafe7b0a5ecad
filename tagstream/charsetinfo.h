// NDcm::CCharsetInfo: the Specific Character Set (0008,0005) of a data set
// as its ordered list of shared repertoires. It reads and writes the
// attribute's text, decodes text values with ISO 2022 code extensions,
// encodes wide text back with the escape sequences it needs, and works out
// which repertoires a text needs. A class-wide scan order says which
// repertoires are tried for characters that a set's own cannot write.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/vr.h"

namespace NDcm {

class CCharset;

class CCharsetInfo {
public:
    // In the order of the attribute's values; never owned.
    const RG<const CCharset*>& GetCharsets() const { return m_charsets; }
    bool IsEmpty() const { return m_charsets.IsEmpty(); }
    int GetCount() const { return m_charsets.GetSize(); }
    void RemoveAll() { m_charsets.RemoveAll(); }

    // Replaces the list from the attribute's text; false when a value of
    // several could not be read (it is logged and left out).
    bool FromString(CString value);
    // The attribute's text: "ISO_IR n" for one repertoire (empty for ISO-IR 6),
    // "ISO 2022 IR n" values joined by "\" for several.
    CString ToString() const;
    // Adds a repertoire where ISO 2022 allows it: it may replace a
    // repertoire whose G0 it shares, and a code-page repertoire stands alone.
    bool AddCharset(int ir);
    bool AddCharset(const CCharset* charset);
    // Appends without those rules (ISO-IR 6 still comes first when needed).
    bool AddCharsetAlways(int ir);
    // AddCharset of each repertoire of other, in its order.
    void Merge(const CCharsetInfo& other);

    // Decodes a text value (length 0xFFFFFFFF: up to the terminating zero);
    // for every VR but PN each CR LF becomes LF.
    CString MultiByteToWideChar(const char* bytes, unsigned int length, EVR vr) const;
    // Encodes a text value into out; the ISO 2022 state returns to the
    // initial designations at each delimiter and at the end. With
    // convertNewlines each LF is written as CR LF. False when a character
    // had to be written as "?".
    bool ConvertStringToMultiByte(RG<char>* out, const CString& text, const wchar_t* delimiters,
                                  bool convertNewlines) const;
    // The longest beginning of text, cut between characters, whose value of
    // the VR takes at most maxBytes in these repertoires (escape sequences
    // included): the fields whose length counts bytes are cut with it.
    CString FitToBytes(const CString& text, EVR vr, unsigned int maxBytes) const;
    // Adds the repertoires that the text needs, taken from this list, then
    // preferred, then the scan order; false when a character cannot be written.
    bool AddUsedCharsets(CString text, const wchar_t* delimiters, const CCharsetInfo& preferred, bool convertNewlines);

    // The characters at which encoding returns to the initial designations.
    static const wchar_t* GetCharsetDelimiters(EVR vr);
    // Moves the given repertoires to the front of the scan order, in their
    // order; false when one of them cannot be had (it is logged and left out).
    static bool SetScanOrder(const RG<int>& irNumbers);
    // The numbers as text, split at separator.
    static bool SetScanOrder(CString order, CString separator);
    // The scan order in force: ISO-IR 6 and every repertoire with a mapping
    // file, by IR number, until SetScanOrder changes it.
    static CCharsetInfo GetScanOrder();

    friend bool operator==(const CCharsetInfo& a, const CCharsetInfo& b) { return a.m_charsets == b.m_charsets; }

private:
    // The repertoire that the initial designations come from: ISO-IR 6 for an empty list.
    const CCharset* GetFirst() const;
    // ISO-IR 6 and every repertoire that has a mapping file, by IR number.
    static CCharsetInfo DefaultScanOrder();

    RG<const CCharset*> m_charsets;
};

} // namespace NDcm
