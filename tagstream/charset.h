// NDcm::CCharset: one character repertoire of DICOM text (ISO-IR 6, the
// single-byte ISO 8859 and JIS X 0201 sets, the ISO 2022 multi-byte sets,
// UTF-8 and GB18030), shared by the whole process, converting between its
// bytes and wide text; and the table of which repertoires can write each
// UTF-16 code unit. Repertoires other than ISO-IR 6 and the code-page sets
// come from the mapping files "IR<number>.txt" beside the toolkit library.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <string>

namespace NDcm {

class CCharset {
public:
    virtual ~CCharset();

    // A whole text of length bytes (-1: up to the terminating zero byte); a
    // byte equal to keep stands for itself, as the value delimiter does.
    virtual CString Decode(const char* bytes, int length, char keep) const = 0;
    // Appends the text's bytes; false when the repertoire cannot encode whole texts.
    virtual bool EncodeString(RG<char>* out, CString text) const;
    // One character from the cursor, which moves past its bytes; the caller
    // makes sure that the bytes of the character are there.
    virtual wchar_t DecodeChar(const char** cursor, char keep) const = 0;
    // Appends the bytes of one UTF-16 code unit; false when none were appended.
    virtual bool EncodeChar(RG<char>* out, wchar_t unit) const = 0;

    // The shared instance of a repertoire by its IR number (6, 13, 14, 87,
    // 100, ..., 192, and 18030 for GB18030); 0 gives the null repertoire.
    // Null when the repertoire cannot be had; a later call tries again.
    static const CCharset* GetInstance(int ir);
    // The code page for 8-bit bytes in ISO-IR 6 text: 0 is the system's own;
    // false, changing nothing, for a code page the system does not have.
    static bool SetDefaultCodePage(unsigned int codePage);
    // UTF-8 (192) and GB18030 (18030) work through system code pages.
    static bool IsCodePageRepertoire(int ir);
    // The bits of the repertoires that can write the code unit; 0 for none
    // and for characters outside the 16-bit range.
    static DWORD GetEncodableMask(wchar_t unit);
    // Where the mapping files are read from; empty restores the folder of
    // the toolkit library. For tools and tests with files of their own.
    static void SetMappingDirectory(CString directory);
    // The folder the mapping files are read from.
    static CString GetMappingDirectory();

    // The ISO-IR registration number; 18030 for GB18030, -1 for the null repertoire.
    int GetIR() const { return m_ir; }
    // May stand first in a Specific Character Set without ISO-IR 6 before it.
    bool IsInitialG0() const { return m_initialG0; }
    // The bytes after ESC that designate this repertoire; empty for the null
    // repertoire and the code-page repertoires.
    const std::string& GetEscape() const { return m_escape; }
    // The repertoires that serve 0x00-0x7F and 0x80-0xFF while this one is designated.
    const CCharset* GetG0() const { return m_g0; }
    const CCharset* GetG1() const { return m_g1; }
    // Its own bit in the encodability table; 1 for the repertoires without escape.
    DWORD GetBit() const { return m_bit; }

protected:
    CCharset(int ir, bool initialG0, std::string escape);
    CCharset(const CCharset&) = delete;
    CCharset& operator=(const CCharset&) = delete;

    // Adds this repertoire's bit to the code unit's entry of the table.
    void MarkEncodable(wchar_t unit) const;

private:
    int m_ir;
    bool m_initialG0;
    std::string m_escape;
    const CCharset* m_g0 = nullptr;
    const CCharset* m_g1 = nullptr;
    DWORD m_bit = 1;
};

} // namespace NDcm
