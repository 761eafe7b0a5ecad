// CDPaletteColorLUT: a palette that maps a value between 0 and 1 to a
// colour: the palette of a palette-colour image, or a pseudo-colour palette
// that the user lays over a grey image. Never changes once built; shared
// through ref_ptr.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "tagstream/tag.h"

#include <cstdint>
#include <vector>

class CDDataExchange;
class CDDicomIOD;

struct RGB_VAL {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
};

class CDPaletteColorLUT : public CRefObject {
public:
    CDPaletteColorLUT() = default;
    CDPaletteColorLUT(const CGUID& uid, const CString& name, bool discrete, const RG<RGB_VAL>& colours);

    // A palette from a text file in one of three layouts (header with UID,
    // name and "'#rrggbb' @ position" lines; a name line and "r, g, b"
    // lines; "#rrggbb" lines); null when the file holds none.
    static ref_ptr<const CDPaletteColorLUT> CreateFromFile(const CString& path);

    CGUID GetInstanceUID() const { return m_instanceUID; }
    // A palette read from the image itself has no name of its own.
    CString GetName() const { return m_name.IsEmpty() ? CString(L"image specific") : m_name; }
    void SetName(const CString& name) { m_name = name; }
    bool IsDiscrete() const { return m_discrete; }
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    // The index must be below GetSize().
    RGB_VAL GetEntry(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    // The colour for x from 0 to 1 as 0x00BBGGRR: the entry, or for a
    // palette that is not discrete the blend of two neighbours.
    unsigned long GetVOILUTEntry(double x) const;

    // The palette module of the object; false when an attribute failed
    // (what was read may still be there). A palette read is discrete.
    bool ReadFrom(const CDDicomIOD* object);
    bool WriteTo(CDDicomIOD* object) const;
    // count: the number of colours, 0 to work it out from the channels.
    void DoDataExchange(CDDataExchange* dx, int count);

private:
    struct CChannel {
        int m_firstMapped = 0;
        int m_bits = 0;
        std::vector<std::uint32_t> m_entries;
    };
    void BuildChannels(CChannel channels[3]) const;
    static void ExchangeChannel(CDDataExchange* dx, NDcm::CTag descriptorTag, NDcm::CTag dataTag, CChannel* channel);

    CGUID m_instanceUID;
    CString m_name;
    bool m_discrete = true;
    std::vector<RGB_VAL> m_entries;
};
