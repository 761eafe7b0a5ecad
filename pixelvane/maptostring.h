// IMapToStringT: how display settings name the filters and palettes that the
// common module keeps; implemented there.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CDImage;

template <class T>
class IMapToStringT {
public:
    virtual ~IMapToStringT() = default;
    // None for an unknown or empty name.
    virtual ref_ptr<const T> FromString(const CString& name) const = 0;
    virtual CString ToString(const T* object) const = 0;
    virtual ref_ptr<const T> GetDefault(const CDImage* image) const = 0;
};
