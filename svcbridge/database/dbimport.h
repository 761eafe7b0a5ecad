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

    // What an import through the connection service reads. In a
    // patient-level import (no study UID) the single series entry holds the
    // Patient ID, and the name is used when it is missing.
    CString m_patientName;
    CString m_receivingAETitle;
    // Its low 12 bits name the compression; 0x1000 as a whole asks for high
    // priority, 0x2000 for low, anything else for medium.
    unsigned long m_transferMode = 0;
};
