// NCnService settings: the connection service's destinations, origins and
// transmission parameters, kept under the application key's
// "ConnectionService" key (docs/configuration.md names every value), read
// anew at each request and written by the modify requests.
#pragma once

#include "basecraft/guid.h"
#include "svcbridge/connection/cnrecords.h"

#include <vector>

namespace NCnService {

// The key below the application key.
extern const wchar_t* const kSettingsKey;

// The service's own AE title, host and port, and whether peers that are no
// origin may send (only when the settings say so).
struct SReceiveSettings {
    CString aeTitle;
    unsigned port = 0;
    bool acceptUnknown = false;
};

std::vector<CSCNDestination> ReadDestinations();
std::vector<CSCNOrigin> ReadOrigins();
// The parameters; the own AE title defaults to the DICOM settings' (then
// to the SCP side's default).
CSCNTransmitParam ReadTransmitParam();
SReceiveSettings ReadReceiveSettings();

// The destination's "RetrySeconds" (the seconds between two tries, in
// place of its "RetryMinutes"); false when it has none.
bool ReadRetrySeconds(const CGUID& destination, unsigned* seconds);

// Writes the record under its UID (a record without one gets a new UID,
// returned); false when the key cannot be written.
bool WriteDestination(CSCNDestination destination, CGUID* uid = nullptr);
bool WriteOrigin(CSCNOrigin origin, CGUID* uid = nullptr);

// A new UID of this installation (of a random number without its serial).
CGUID NewUid();

} // namespace NCnService
