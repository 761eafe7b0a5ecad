// CUICreateControlException: the thumbnail index control could not be
// created (not registered, creation refused); carries the text it was given.
#pragma once

#include "basecraft/exceptions.h"

class CUICreateControlException : public CGException {
public:
    explicit CUICreateControlException(const CString& text) : CGException(text) {}
    CUICreateControlException(const CUICreateControlException& other) = default;
    ~CUICreateControlException() override;
    CGException* CreateCopy() const override;
};
