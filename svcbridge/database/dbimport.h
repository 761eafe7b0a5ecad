// CSDBImport: the description of an import from a DICOM node, as a caller
// hands it to the database client and a query/retrieve request carries it.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <array>

class CSDBImport {
public:
    CGUID m_studyUid;
    RG<CGUID> m_seriesUids;
    RG<CGUID> m_instanceUids;
    // Texts 1 to 9 and numbers 1 to 4 of the request, in its order.
    std::array<CString, 9> m_texts;
    std::array<unsigned long, 4> m_numbers{};
};
