// NCaseShelf::CTempDataFileName: a unique name for a study folder that is
// being built beside the real ones; the object's value is the path, empty
// until Create succeeds. The folder is not deleted with the object.
#pragma once

#include "platform/cstring.h"

namespace NCaseShelf {

class CTempDataFileName : public CString {
public:
    // A fresh name in the folder; the folder an earlier name named is
    // deleted first. False (logged) when no UID can be made.
    bool Create(const CString& folder);

private:
    bool Delete();
};

} // namespace NCaseShelf
