// The factory that the RIS layer's loader finds by its plain name.
#include "orderlink/risplugin.h"
#include "tasklane/listupgrade.h"
#include "tasklane/lists/implementation.h"

#include <new>

IRisImplementation* PNewIRisImplementation(CString keyPath, IRisEventSink*) {
    try {
        NListUpgrade::UpgradeImplementation(keyPath);
        return new (std::nothrow) CImplementation(keyPath);
    } catch (...) {
        // Nothing may be thrown across the plug-in border.
        return nullptr;
    }
}
