// LoadConfigDocument: the signed configuration document ("registry.xml")
// that the workstation reads its keys from, loaded by a service program at
// its start with the same signature check, so that it reads the same keys.
#pragma once

namespace NSvcBridge {

// program names the service in its line on stderr. False when the document
// cannot be loaded or its signature does not hold: the service then reads
// the configuration store, as the workstation does then.
bool LoadConfigDocument(const char* program, const char* path);

} // namespace NSvcBridge
