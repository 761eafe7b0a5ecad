// The toolkit's knowledge of tags and UIDs: descriptions and VRs of tags
// from the data dictionary "dict.dat" beside the toolkit library, private
// creators and the translation of private tags between a data set's blocks
// and the dictionary's, and the display names of UIDs. Loaded on first
// use; every function throws CGResourceNotFoundException while the
// dictionary file is missing.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

namespace NDcm {

class CSet;

bool IsKnownTag(CTag tag, CString creator);
// The creator text is compared as given, case and blanks significant.
bool IsKnownCreatorID(unsigned short group, CString creator);
// All tags of the dictionary, ascending.
const RG<CTag>& GetKnownTags();
// The creator that the dictionary gives the block of a tag in dictionary form.
CString GetBlockIDForPrivateTag(CTag tag);
CString GetDescription(CTag tag, CString creator);
// The creator of a private tag taken from set's own creator element.
CString GetDescription(CTag tag, const CSet* set);
// normalized: the tag is in dictionary form already. "XS" in the
// dictionary gives SS when set is signed, US otherwise.
EVR GetVR(CTag tag, bool normalized, const CSet* set);
// The tag in dictionary form; the undefined tag when the creator or tag is unknown.
CTag GetNormalizedTag(CTag tag, CString creator);
CTag GetNormalizedTag(CTag tag, const CSet& set);
void AddUIDDescr(CGUID uid, CString description);
// False, and the UID's own text, when it has no description.
bool LookupUIDDescr(CString* description, CGUID uid);

// Replaces the process's knowledge with one read from path (empty: the
// file beside the toolkit library) on next use. For tools and tests.
void SetDictionaryPath(CString path);

} // namespace NDcm
