// CPaletteColorLUTRepository: the pseudo-colour palettes the user can lay
// over a grey image, read once per process from the colour-table directory
// and kept by file name; the display settings store a palette by that name.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "modelcore/palettecolorlut.h"
#include "pixelvane/maptostring.h"
#include "platform/cstring.h"

#include <cwchar>
#include <map>

class CPaletteColorLUTRepository : public IMapToStringT<CDPaletteColorLUT> {
public:
    // Built, and the directory read, on the first call.
    static CPaletteColorLUTRepository* Instance();
    ~CPaletteColorLUTRepository() override;
    CPaletteColorLUTRepository(const CPaletteColorLUTRepository&) = delete;
    CPaletteColorLUTRepository& operator=(const CPaletteColorLUTRepository&) = delete;

    // Every palette, in file-name order; the list is emptied first.
    void GetAllColorLUTs(RGR<const CDPaletteColorLUT>* luts) const;
    // The palette of exactly that file name (case counts), or none.
    ref_ptr<const CDPaletteColorLUT> FromString(const CString& name) const override;
    // The file name of that very palette object; empty for one not read here.
    CString ToString(const CDPaletteColorLUT* lut) const override;
    // No palette applies by default.
    ref_ptr<const CDPaletteColorLUT> GetDefault(const CDImage* image) const override;

private:
    CPaletteColorLUTRepository();

    struct CNameOrder {
        bool operator()(const CString& a, const CString& b) const { return std::wcscmp(a, b) < 0; }
    };
    std::map<CString, ref_ptr<const CDPaletteColorLUT>, CNameOrder> m_luts;
};
