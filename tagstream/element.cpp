/*
 * Elements hand value content over by swapping it, and the file-reference test inspects the
 * content only for OB and OW.
 */
#include "tagstream/element.h"

#include "tagstream/other.h"
#include "tagstream/tags.h"

namespace NDcm {

CElement::CElement(CTag tag, EVR vr) : m_tag(tag), m_value(vr, tag == tagPixelData) {}

CElement::CElement(CTag tag, CValue* value) : m_tag(tag) { m_value.SwapContent(value); }

CElement::CElement(const CElement& other) { *this = other; }

CElement& CElement::operator=(const CElement& other) {
    // Keeps the value from being swapped with itself.
    if (this == &other) return *this;
    m_tag = other.m_tag;
    m_value.SwapContent(&other.m_value);
    return *this;
}

bool CElement::HasFileReference() const {
    const EVR vr = GetVR();
    if (vr == EVR_SQ || m_tag == tagPixelData) return true;
    if (vr == EVR_OB || vr == EVR_OW) {
        const COther* other = m_value.GetOther();
        // Without a COther object, the value counts as having no file reference.
        return other && !other->IsReadIntoMemory();
    }
    return false;
}

} // namespace NDcm
