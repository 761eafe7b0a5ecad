// CAnnotImpl: the concrete base of every annotation of this library. So far
// only what its vertices ask of it: the transform they are drawn through.
#pragma once

#include "pixelvane/annotcls.h"

class CVTransform;

class CAnnotImpl : public CVAnnotCLS {
public:
    // The transform of the surface of the annotation's image context; null
    // while the annotation is not bound to a context that has a surface.
    const CVTransform* GetTransform() const;

protected:
    using CVAnnotCLS::CVAnnotCLS;
    ~CAnnotImpl() override = default;
};
