// Internal helpers of the object model's structured documents (key-image
// notes and text reports): the tags of the content tree, items matched by
// value type, relationship and code, and sequences copied for change.
#pragma once

#include "modelcore/voitags.h"
#include "tagstream/tag.h"

#include <memory>

namespace NDcm {
class CSequence;
class CSet;
} // namespace NDcm

namespace NSrContent {

inline constexpr NDcm::CTag tagCodeValue{0x0008, 0x0100};
inline constexpr NDcm::CTag tagCodingSchemeDesignator{0x0008, 0x0102};
inline constexpr NDcm::CTag tagCodingSchemeVersion{0x0008, 0x0103};
inline constexpr NDcm::CTag tagCodeMeaning{0x0008, 0x0104};
inline constexpr NDcm::CTag tagMappingResource{0x0008, 0x0105};
// The references' tags are the presentation states' own: one entity,
// which a unity batch of sources of both kinds sees once.
using NVoiTags::tagReferencedFrameNumber;
using NVoiTags::tagReferencedSeriesSequence;
inline constexpr NDcm::CTag tagReferencedSOPSequence{0x0008, 0x1199};
inline constexpr NDcm::CTag tagRelationshipType{0x0040, 0xA010};
inline constexpr NDcm::CTag tagVerifyingOrganization{0x0040, 0xA027};
inline constexpr NDcm::CTag tagVerificationDateTime{0x0040, 0xA030};
inline constexpr NDcm::CTag tagValueType{0x0040, 0xA040};
inline constexpr NDcm::CTag tagConceptNameCodeSequence{0x0040, 0xA043};
inline constexpr NDcm::CTag tagContinuityOfContent{0x0040, 0xA050};
inline constexpr NDcm::CTag tagVerifyingObserverSequence{0x0040, 0xA073};
inline constexpr NDcm::CTag tagVerifyingObserverName{0x0040, 0xA075};
inline constexpr NDcm::CTag tagVerifyingObserverIdentificationCodeSequence{0x0040, 0xA088};
inline constexpr NDcm::CTag tagPersonName{0x0040, 0xA123};
inline constexpr NDcm::CTag tagPerformedProcedureCodeSequence{0x0040, 0xA372};
inline constexpr NDcm::CTag tagTextValue{0x0040, 0xA160};
inline constexpr NDcm::CTag tagPredecessorDocumentsSequence{0x0040, 0xA360};
inline constexpr NDcm::CTag tagCurrentRequestedProcedureEvidenceSequence{0x0040, 0xA375};
inline constexpr NDcm::CTag tagCompletionFlag{0x0040, 0xA491};
inline constexpr NDcm::CTag tagVerificationFlag{0x0040, 0xA493};
inline constexpr NDcm::CTag tagContentTemplateSequence{0x0040, 0xA504};
inline constexpr NDcm::CTag tagContentSequence{0x0040, 0xA730};
inline constexpr NDcm::CTag tagTemplateIdentifier{0x0040, 0xDB00};

// The item has the value type and relationship and one
// concept name of the DCM scheme with the code value and no scheme version.
// A concept name of several items is logged (10090) and does not match.
bool MatchesItem(const NDcm::CSet& item, const wchar_t* valueType, const wchar_t* relationship,
                 const wchar_t* codeValue);
// The item's Value Type is the text.
bool HasValueType(const NDcm::CSet& item, const wchar_t* valueType);
// A copy of the items, or an empty sequence for none.
std::unique_ptr<NDcm::CSequence> CopyOf(const NDcm::CSequence* sequence);
// A code sequence of one item, without scheme version.
std::unique_ptr<NDcm::CSequence> CodeSequence(const wchar_t* value, const wchar_t* designator, const wchar_t* meaning);
// Appends the item at the end.
void Append(NDcm::CSequence* sequence, std::unique_ptr<NDcm::CSet> item);

} // namespace NSrContent
