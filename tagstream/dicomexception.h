// NDcm::CDicomException: the root of the toolkit's own exceptions; and
// NDcm::CNoTranslationException: a text that the Specific Character Set of
// its data set cannot express, with the tag of its element.
#pragma once

#include "basecraft/exceptions.h"
#include "tagstream/tag.h"

namespace NDcm {

class CDicomException : public CGException {
public:
    explicit CDicomException(const CString& message) : CGException(message) {}
    CGException* CreateCopy() const override { return new CDicomException(*this); }
};

class CNoTranslationException : public CDicomException {
public:
    CNoTranslationException(CTag tag, const CString& message) : CDicomException(message), m_tag(tag) {}
    CGException* CreateCopy() const override { return new CNoTranslationException(*this); }
    CTag GetTag() const { return m_tag; }

protected:
    // "(gggg, eeee): " and the message.
    CString ToStringImpl() const override { return m_tag.ToString() + L": " + GetMessage(); }

private:
    CTag m_tag;
};

} // namespace NDcm
