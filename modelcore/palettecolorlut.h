// CDPaletteColorLUT: the colours of a palette-colour image, one RGB triple
// per entry, with the palette's UID and name. Shared through ref_ptr.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <vector>

struct RGB_VAL {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
};

class CDPaletteColorLUT : public CRefObject {
public:
    CDPaletteColorLUT() = default;

    CGUID GetInstanceUID() const { return m_instanceUID; }
    // A palette read from the image itself has no name of its own.
    CString GetName() const { return m_name.IsEmpty() ? CString(L"image specific") : m_name; }
    void SetName(const CString& name) { m_name = name; }
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    // The index must be below GetSize().
    RGB_VAL GetEntry(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }

private:
    CGUID m_instanceUID;
    CString m_name;
    std::vector<RGB_VAL> m_entries;
};
