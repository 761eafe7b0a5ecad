// The data set that an import request ("IMPD") carries in its byte field:
// its elements in Explicit VR Little Endian, without preamble or meta
// information, encoded by the sender and decoded by the server.
#pragma once

class CD_OSTREL_OB;

namespace NDcm {
class CSet;
}

namespace NSvcBridge {

// Puts the set's encoding into the field. When the set cannot be encoded
// the field is left empty, the failure is logged (11180) and the result is
// false: the caller must not send a request that would import nothing.
bool FillOBFromDcmSet(CD_OSTREL_OB* field, const NDcm::CSet& set);
// Decodes the field's bytes into set; false when they do not form a data
// set. An empty field gives an empty set.
bool ReadDcmSetFromOB(const CD_OSTREL_OB& field, NDcm::CSet* set);

} // namespace NSvcBridge
