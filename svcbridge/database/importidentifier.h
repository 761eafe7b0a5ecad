// The retrieve identifier of an import from a DICOM node: the level that
// the import description asks for and its keys, with the compression the
// import requests.
#pragma once

class CSDBImport;

namespace NDcm {
class CSet;
}

namespace NSvcBridge {

// Fills identifier (expected empty). False, logged, when a patient's name
// cannot be written in any character set.
bool BuildImportIdentifier(const CSDBImport& import, NDcm::CSet* identifier);

} // namespace NSvcBridge
