// NDcm::CDulException: a fault of the DICOM upper layer that the caller
// cannot work around, such as an AE title that does not fit its field.
#pragma once

#include "tagstream/dicomexception.h"

namespace NDcm {

class CDulException : public CDicomException {
public:
    explicit CDulException(const CString& message) : CDicomException(message) {}
    CGException* CreateCopy() const override { return new CDulException(*this); }
};

} // namespace NDcm
