// NDirectView: what the Direct View import needs around it — its command
// processor, the connection service, the service's transmission parameters
// as an import description, and the query/retrieve client to import from.
#pragma once

#include "basecraft/refobject.h"
#include "platform/cstring.h"

class CGCmdProcessor;
class CSCN_CIClient;
class CSDBImport;
class CSDB_QR_Client;

namespace NDirectView {

// The "DirectViewImport" processor (short name "DV"): one import at a
// time, made at the first use and kept for the life of the library.
CGCmdProcessor& Processor();

// Opens a new client of the connection service at its configured pipe
// (the default without one) into connection; 32262 when it cannot.
bool ConnectToConnectionService(ref_ptr<CSCN_CIClient>* connection);
// Fills the description from the service's transmission parameters
// (32263 when they cannot be read) and closes the connection.
bool GetTransmissionParameters(CSDBImport* import, ref_ptr<CSCN_CIClient> connection);
// The host and port of the service's first origin with the AE title, in
// any case, and the title as the origin spells it (originAETitle may be
// null); 32258 without the origin list, 32259 without such an origin.
bool FindOrigin(CString* host, unsigned long* port, const CString& aeTitle, CSCN_CIClient* connection,
                CString* originAETitle = nullptr);
// A client of the fallback retrieve AE title when the service knows and
// reaches it (32260 and 32487 when not), else the study's own client
// (NLVSelectionUtils::GetClientQR of the study item, taken by the caller on
// the user-interface thread). Null when another thread holds the choice
// past its time-out.
ref_ptr<CSDB_QR_Client> GetRetrieveClient(ref_ptr<CSDB_QR_Client> studyClient, const CString& fallbackAETitle,
                                          CSCN_CIClient* connection);

} // namespace NDirectView
