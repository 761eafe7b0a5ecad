#include "inkmarks/annotimpl.h"

#include "pixelvane/imagecontext.h"
#include "pixelvane/surface.h"

const CVTransform* CAnnotImpl::GetTransform() const {
    CVImageContext* context = GetImageContext();
    CVSurface* surface = context ? context->GetSurface() : nullptr;
    return surface ? &surface->GetTransform() : nullptr;
}
