// The kinds of NDcm::CCharset: single-byte tables (and ISO-IR 6 on top of
// them), double-byte tables in their Japanese (GL codes) and Korean (GR
// codes) forms, and the repertoires that convert through a code page.
// Internal to the toolkit.
#pragma once

#include "tagstream/charset.h"

#include <map>
#include <utility>
#include <vector>

namespace NDcm {

class CCharsetSB : public CCharset {
public:
    CCharsetSB(int ir, bool initialG0, std::string escape);

    CString Decode(const char* bytes, int length, char keep) const override;
    wchar_t DecodeChar(const char** cursor, char keep) const override;
    // A unit up to 1023 without a mapping is written as "?".
    bool EncodeChar(RG<char>* out, wchar_t unit) const override;

    // With mark, the unit becomes encodable in this repertoire.
    void AddMapping(unsigned char code, wchar_t unit, bool mark);
    // Mappings of units above 1023, which the direct table does not hold.
    int GetAdditionalCount() const { return static_cast<int>(m_encodeHigh.size()); }

private:
    wchar_t m_decode[256];
    unsigned char m_encode[1024];
    std::map<wchar_t, unsigned char> m_encodeHigh;
};

// ISO-IR 6: identity tables for 0-255; whole texts go through the default code page.
class CCharsetDefault : public CCharsetSB {
public:
    CCharsetDefault();
    CString Decode(const char* bytes, int length, char keep) const override;

    // 0 is the system's ANSI code page.
    static bool SetDefaultCodePage(unsigned int codePage);
};

class CCharsetDB : public CCharset {
public:
    CString Decode(const char* bytes, int length, char keep) const override;
    // Two bytes, high byte first.
    wchar_t DecodeChar(const char** cursor, char keep) const override;
    bool EncodeChar(RG<char>* out, wchar_t unit) const override;
    // The code as the mapping file gives it (GL bytes).
    // A later mapping of the same code or unit takes the earlier one's place.
    virtual void AddMapping(unsigned int code, wchar_t unit) = 0;
    // After the last mapping: the tables are sorted for the look-ups.
    void Finish();
    int GetCount() const { return static_cast<int>(m_decode.size()); }

protected:
    CCharsetDB(int ir, std::string escape);
    void Store(unsigned int code, wchar_t unit);

private:
    // Sorted by their first member, one entry per key, after Finish.
    std::vector<std::pair<unsigned int, wchar_t>> m_decode;
    std::vector<std::pair<wchar_t, unsigned int>> m_encode;
};

// JIS X 0208 and JIS X 0212: codes as GL bytes.
class CCharsetJP : public CCharsetDB {
public:
    CCharsetJP(int ir, std::string escape) : CCharsetDB(ir, std::move(escape)) {}
    void AddMapping(unsigned int code, wchar_t unit) override;
};

// KS X 1001 and the other G1 sets designated with "$)": codes as GR bytes.
class CCharsetKR : public CCharsetDB {
public:
    CCharsetKR(int ir, std::string escape) : CCharsetDB(ir, std::move(escape)) {}
    void AddMapping(unsigned int code, wchar_t unit) override;
};

// UTF-8 (ISO_IR 192) and GB18030: whole texts only.
class CCharsetWithCP : public CCharset {
public:
    CCharsetWithCP(int ir, unsigned int codePage);

    CString Decode(const char* bytes, int length, char keep) const override;
    bool EncodeString(RG<char>* out, CString text) const override;
    // Single characters cannot be taken out of these encodings: logged, "?".
    wchar_t DecodeChar(const char** cursor, char keep) const override;
    bool EncodeChar(RG<char>* out, wchar_t unit) const override;

private:
    unsigned int m_codePage;
};

} // namespace NDcm
