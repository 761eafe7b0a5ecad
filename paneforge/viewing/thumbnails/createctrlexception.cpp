/*
 * CreateCopy clones the exception, text included, into a new heap object.
 */
#include "paneforge/viewing/thumbnails/createctrlexception.h"

CUICreateControlException::~CUICreateControlException() = default;

CGException* CUICreateControlException::CreateCopy() const { return new CUICreateControlException(*this); }
