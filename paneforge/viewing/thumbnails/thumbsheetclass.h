// CThumbSheetCtrl: the class identity under which the thumbnail index
// control is known (CLSID and ProgID, the same values its own module
// registers). Nothing is registered from here: the control's module
// registers itself in the class registry.
#pragma once

#include "paneforge/viewing/thumbnails/pictorialids.h"

namespace NUIPictorial {

class CThumbSheetCtrl {
public:
    static constexpr const CLSID& GetClassId() { return kClsid; }

    // The factory's identity: the class, single-instance use, the ProgID.
    class CThumbSheetCtrlFactory {
    public:
        static constexpr const CLSID& GetClassId() { return kClsid; }
        static constexpr const wchar_t* GetProgId() { return kProgId; }
        static constexpr bool IsMultiInstance() { return false; }
    };
};

} // namespace NUIPictorial
