// CGResourceNotFoundException: a data file (a table of the DICOM toolkit, a
// language bundle) could not be loaded; the text names the missing resource.
#pragma once

#include "basecraft/exceptions.h"

class CGResourceNotFoundException : public CGException {
public:
    explicit CGResourceNotFoundException(const CString& resource)
        : CGException(L"resource not found"), m_resource(resource) {}

    CGException* CreateCopy() const override { return new CGResourceNotFoundException(*this); }
    const CString& GetResource() const { return m_resource; }

protected:
    CString ToStringImpl() const override { return GetMessage() + L": " + m_resource; }

private:
    CString m_resource;
};
