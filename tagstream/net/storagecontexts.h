// NDcm::AcceptStorageContexts: the presentation contexts a storage SCP of
// this system accepts, each in the transfer syntaxes the toolkit reads for
// its abstract syntax but deflated: a deflated data set is inflated from a
// file only, not off the network.
#pragma once

class IDcmAssocAC;

namespace NDcm {

// Answers each context the peer proposed: accepted in the first of those
// syntaxes it proposed, refused when it proposed none of them (a class
// the table does not name has none).
void AcceptStorageContexts(IDcmAssocAC* assoc);

} // namespace NDcm
