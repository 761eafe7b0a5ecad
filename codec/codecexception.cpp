/*
 * Copies the codec's description into text at construction, so the exception and its copies can be
 * read after the codec is gone.
 */
#include "codec/codecexception.h"

#include "codec/codec.h"

#include <new>

CCodecException::CCodecException(const CCodec* codec, const CString& message) : CGException(message) {
    CtorCommon(codec);
}

void CCodecException::CtorCommon(const CCodec* codec) {
    m_strCodec = codec ? codec->GetInfo().ToString() : CString(L"NULL Codec");
}

// When the object cannot be allocated the result is null, not a second exception.
CGException* CCodecException::CreateCopy() const { return new (std::nothrow) CCodecException(*this); }

CString CCodecException::ToStringImpl() const { return m_strCodec + L": " + GetMessage(); }

CCodecArgumentException::CCodecArgumentException(const CCodec* codec, const CString& params, const CString& reason)
    : CCodecException(codec, L"\"" + params + L"\": " + reason) {}

CGException* CCodecArgumentException::CreateCopy() const { return new (std::nothrow) CCodecArgumentException(*this); }
