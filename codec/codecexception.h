// The codec layer's exceptions. CCodecException keeps the description of
// the codec that failed ("NULL Codec" without one); its text is that
// description, ": " and the message. CCodecArgumentException names a
// parameter string the codec cannot take.
#pragma once

#include "basecraft/exceptions.h"

class CCodec;

class CCodecException : public CGException {
public:
    CCodecException(const CCodec* codec, const CString& message);
    CCodecException(const CCodecException&) = default;
    CGException* CreateCopy() const override;
    const CString& GetCodecText() const { return m_strCodec; }

protected:
    // The description text of the codec, for every constructor of the
    // family, plug-ins' exceptions included.
    void CtorCommon(const CCodec* codec);
    CString ToStringImpl() const override;

private:
    CString m_strCodec;
};

class CCodecArgumentException : public CCodecException {
public:
    // The message: the parameters between double quotes, ": ", the reason.
    CCodecArgumentException(const CCodec* codec, const CString& params, const CString& reason);
    CCodecArgumentException(const CCodecArgumentException&) = default;
    CGException* CreateCopy() const override;
};
