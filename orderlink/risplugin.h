// What a RIS implementation plug-in defines: the factory, found by its
// plain, unmangled name. Including this header before the definition gives
// the definition C linkage and default visibility.
#pragma once

#include "orderlink/risaccess.h"

extern "C" LV_ORDERLINK_API IRisImplementation* PNewIRisImplementation(CString keyPath, IRisEventSink* sink);
