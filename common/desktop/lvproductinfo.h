// The installation's product information: what the desktop captions and the
// exit question call the product. It lies in "product.ini" in the data root
// as "Name=", "Version=" and "Type=" lines; without the file the product is
// "Lumivue" with no version and no type.
#pragma once

#include "platform/cstring.h"

namespace NLVProductInfo {

struct CInfo {
    CString name;
    CString version;
    CString type;
};

CInfo Read();

} // namespace NLVProductInfo
