// The type library LUMIVUELib as the program carries it: announced under
// the program's file on first use, so that it loads as the library of that
// file and registers from there.
#pragma once

#include "platform/typelib.h"

HRESULT LoadLVTypeLib(ITypeLib** lib);
// The type information of an interface or coclass of the library.
HRESULT LVTypeInfo(REFIID guid, ITypeInfo** info);
