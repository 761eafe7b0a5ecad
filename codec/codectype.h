// CCodecType: what a codec module offers: a name and one prototype codec per
// transfer syntax, in order. A module keeps its type as a static object and
// hands it out through its entry point GetCodecType.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"

#include <memory>
#include <vector>

class CCodec;

class CCodecType {
public:
    CCodecType(CString name, std::unique_ptr<CCodec> prototype);
    // Takes the codecs of an array that ends with an empty entry, in array
    // order; each taken entry is left empty.
    CCodecType(CString name, std::unique_ptr<CCodec>* prototypes);
    CCodecType(const CCodecType&) = delete;
    CCodecType& operator=(const CCodecType&) = delete;
    ~CCodecType();

    const CString& GetName() const { return m_strName; }
    // A clone of the first prototype that serves the syntax; null when none does.
    std::unique_ptr<CCodec> CreateInstance(CGUID transferSyntax) const;

private:
    CString m_strName;
    std::vector<std::unique_ptr<CCodec>> m_prototypes;
};

// The entry point of every codec module, exported under the undecorated
// name "GetCodecType": no arguments, the address of the module's type, the
// same on every call and valid until the module is unloaded.
extern "C" {
typedef const CCodecType* (*PFNGetCodecType)();
}
