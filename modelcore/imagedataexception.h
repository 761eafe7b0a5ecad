// CDImageDataException: a frame of an image could not be decoded and
// encoded again while the image was written.
#pragma once

#include "basecraft/exceptions.h"

class CDImageDataException : public CGException {
public:
    explicit CDImageDataException(const CString& message) : CGException(message) {}
    CDImageDataException(const CDImageDataException&) = default;
    CGException* CreateCopy() const override { return new CDImageDataException(*this); }
};
