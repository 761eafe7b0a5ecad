// The DICOM services the workstation offers, from "service.xml" in the
// application data folder: the SOP classes that may be stored, queried or
// accepted at all, and the transfer syntaxes accepted with each. Loaded
// once, on first use; every function throws CGResourceNotFoundException
// while the file cannot be loaded, and tries again on the next call.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"

namespace NDcm {

// In file order.
const RG<CGUID>& GetStorageSopClassTable();
const RG<CGUID>& GetFindSopClassTable();
// Every accepted SOP class; one accepted by two service classes stands twice.
const RG<CGUID>& GetSopClassTable();
// The accepted transfer syntaxes of the SOP class's service class; an empty
// list for a SOP class the file does not accept.
const RG<CGUID>& GetTSTable(CGUID sopClass);

// Forgets the tables so that the next call loads the file again. For tools
// and tests: lists handed out before become invalid.
void ResetServiceTables();

} // namespace NDcm
