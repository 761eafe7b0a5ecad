// CUIWLTagDescription: one query field or column title of a worklist view,
// a DICOM tag with the title shown for it. Made once, never changed.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CUIWLTagDescription : public CRefObject {
public:
    CUIWLTagDescription(unsigned long tag, const CString& description) : m_tag(tag), m_description(description) {}

    unsigned long GetTag() const { return m_tag; }
    const CString& GetDescription() const { return m_description; }

private:
    const unsigned long m_tag;
    const CString m_description;
};
