// CSError: an error that a service reports to its client, a code and the
// texts that fill the placeholders of the code's message. It travels as the
// bytes of a shared buffer: the code, the count of texts, then each text as
// its byte length and its UTF-16 characters with a terminating zero, all
// numbers little-endian 32-bit.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

class CSharedBuf;

class CSError {
public:
    // The code of an error whose texts are the message itself.
    static constexpr unsigned long kNoCode = 0xFFFFFFFFul;

    using FLookup = CString (*)(unsigned long code);

    CSError() = default;
    CSError(unsigned long code, RG<CString> texts) : m_code(code), m_texts(std::move(texts)) {}

    unsigned long GetCode() const { return m_code; }
    const RG<CString>& GetTexts() const { return m_texts; }

    // The message of the code from the lookup with "%1", "%2" ... replaced
    // by the texts in that order; the texts joined by "/" for kNoCode.
    CString CreateLocalizedError(FLookup lookup) const;
    // A new buffer holding the error in *out.
    void Write(ref_ptr<CSharedBuf>* out) const;
    // The error from a buffer (null: kNoCode without texts). False when the
    // buffer does not hold exactly one error: bytes left over, a text that
    // runs past the end, a length below 2 or odd, or more texts than the
    // buffer has room for. The code and the texts read so far stay.
    bool Read(const CSharedBuf* buffer);

private:
    unsigned long m_code = kNoCode;
    RG<CString> m_texts;
};
