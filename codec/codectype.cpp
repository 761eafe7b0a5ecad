/*
 * Keeps prototypes in the given order and clones the first whose transfer syntax matches, so order
 * decides between rivals.
 */
#include "codec/codectype.h"

#include "codec/codec.h"

CCodecType::CCodecType(CString name, std::unique_ptr<CCodec> prototype) : m_strName(std::move(name)) {
    if (prototype) m_prototypes.push_back(std::move(prototype));
}

CCodecType::CCodecType(CString name, std::unique_ptr<CCodec>* prototypes) : m_strName(std::move(name)) {
    // A null array gives a type without prototypes.
    for (; prototypes && *prototypes; ++prototypes) m_prototypes.push_back(std::move(*prototypes));
}

// Defined here because destroying the prototypes needs the complete CCodec.
CCodecType::~CCodecType() = default;

std::unique_ptr<CCodec> CCodecType::CreateInstance(CGUID transferSyntax) const {
    for (const auto& prototype : m_prototypes)
        if (prototype->GetTransferSyntax() == transferSyntax) return prototype->Clone();
    return nullptr;
}
