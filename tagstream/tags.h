// NDcm::tag...: the tags that code of the whole system names, standard and
// private, in one place. Private tags are written in dictionary form.
#pragma once

#include "tagstream/tag.h"

namespace NDcm {

// Its value is 0x00000000, which CTag's conversion to unsigned int makes false in a condition, so
// test a tag for absence with IsUndefined(), not by its truth. The constants run in ascending tag
// value; a new one goes in at its place.
inline constexpr CTag tagCommandGroupLength{0x0000, 0x0000};
// Group 0002 is written in explicit VR little endian whatever syntax (0002,0010) names, since a
// reader must get through it before it knows how the rest is encoded.
inline constexpr CTag tagFileMetaGroupLength{0x0002, 0x0000};
inline constexpr CTag tagMediaStorageSOPClassUID{0x0002, 0x0002};
inline constexpr CTag tagMediaStorageSOPInstanceUID{0x0002, 0x0003};
inline constexpr CTag tagTransferSyntaxUID{0x0002, 0x0010};
// IsSkipTag() tests for this tag and the next by number, 0x00080001 and 0x00080005, not through
// these constants.
inline constexpr CTag tagLengthToEnd{0x0008, 0x0001};
// Text elements are decoded by this value; its low number puts it ahead of them in a data set's
// ascending order.
inline constexpr CTag tagSpecificCharacterSet{0x0008, 0x0005};
inline constexpr CTag tagImageType{0x0008, 0x0008};
inline constexpr CTag tagInstanceCreationDate{0x0008, 0x0012};
inline constexpr CTag tagInstanceCreationTime{0x0008, 0x0013};
inline constexpr CTag tagSOPClassUID{0x0008, 0x0016};
inline constexpr CTag tagSOPInstanceUID{0x0008, 0x0018};
inline constexpr CTag tagStudyDate{0x0008, 0x0020};
inline constexpr CTag tagSeriesDate{0x0008, 0x0021};
inline constexpr CTag tagContentDate{0x0008, 0x0023};
inline constexpr CTag tagStudyTime{0x0008, 0x0030};
inline constexpr CTag tagSeriesTime{0x0008, 0x0031};
inline constexpr CTag tagContentTime{0x0008, 0x0033};
inline constexpr CTag tagModality{0x0008, 0x0060};
inline constexpr CTag tagModalitiesInStudy{0x0008, 0x0061};
inline constexpr CTag tagStudyDescription{0x0008, 0x1030};
inline constexpr CTag tagSeriesDescription{0x0008, 0x103E};
inline constexpr CTag tagPerformingPhysicianName{0x0008, 0x1050};
inline constexpr CTag tagOperatorsName{0x0008, 0x1070};
inline constexpr CTag tagReferencedStudySequence{0x0008, 0x1110};
inline constexpr CTag tagReferencedPerformedProcedureStepSequence{0x0008, 0x1111};
inline constexpr CTag tagReferencedImageSequence{0x0008, 0x1140};
// This UID pair stands inside the items of sequences such as (0008,1140) and names another object,
// not the one that holds it.
inline constexpr CTag tagReferencedSOPClassUID{0x0008, 0x1150};
inline constexpr CTag tagReferencedSOPInstanceUID{0x0008, 0x1155};
inline constexpr CTag tagSourceImageSequence{0x0008, 0x2112};
inline constexpr CTag tagPatientName{0x0010, 0x0010};
inline constexpr CTag tagPatientID{0x0010, 0x0020};
inline constexpr CTag tagPatientWeight{0x0010, 0x1030};
inline constexpr CTag tagBodyPartExamined{0x0018, 0x0015};
inline constexpr CTag tagProtocolName{0x0018, 0x1030};
inline constexpr CTag tagStudyInstanceUID{0x0020, 0x000D};
inline constexpr CTag tagSeriesInstanceUID{0x0020, 0x000E};
inline constexpr CTag tagStudyID{0x0020, 0x0010};
inline constexpr CTag tagSeriesNumber{0x0020, 0x0011};
inline constexpr CTag tagInstanceNumber{0x0020, 0x0013};
inline constexpr CTag tagFrameOfReferenceUID{0x0020, 0x0052};
inline constexpr CTag tagNumberOfStudyRelatedSeries{0x0020, 0x1206};
inline constexpr CTag tagNumberOfStudyRelatedInstances{0x0020, 0x1208};
inline constexpr CTag tagNumberOfSeriesRelatedInstances{0x0020, 0x1209};
inline constexpr CTag tagSamplesPerPixel{0x0028, 0x0002};
inline constexpr CTag tagRows{0x0028, 0x0010};
inline constexpr CTag tagColumns{0x0028, 0x0011};
inline constexpr CTag tagBitsAllocated{0x0028, 0x0100};
inline constexpr CTag tagBitsStored{0x0028, 0x0101};
inline constexpr CTag tagPixelRepresentation{0x0028, 0x0103};
// Whether this and the next two are read as signed or unsigned depends on (0028,0103), which comes
// before them in ascending order.
inline constexpr CTag tagSmallestImagePixelValue{0x0028, 0x0106};
inline constexpr CTag tagSmallestPixelValueInSeries{0x0028, 0x0108};
inline constexpr CTag tagLargestPixelValueInSeries{0x0028, 0x0109};
inline constexpr CTag tagLossyImageCompression{0x0028, 0x2110};
inline constexpr CTag tagStudyStatusID{0x0032, 0x000A};
// The group is odd, so IsPrivate() holds. GetCreatorTag() takes the element's high byte: 0x1001 >>
// 8 is 0x10, which gives the creator (3109,0010).
inline constexpr CTag tagStudyFolder{0x3109, 0x1001};
inline constexpr CTag tagStudySummaryStatus{0x3109, 0x1002};
inline constexpr CTag tagStudyOriginName{0x3109, 0x1008};
inline constexpr CTag tagStudyReceiveDate{0x3109, 0x100A};
inline constexpr CTag tagStudyReceiveTime{0x3109, 0x100B};
inline constexpr CTag tagSeriesFolder{0x3109, 0x1044};
inline constexpr CTag tagFileLocation{0x3109, 0x1045};
inline constexpr CTag tagHighestSeriesNumber{0x3109, 0x1046};
// The high byte is 0x12 here, so the creator is (3109,0012), another block than that of the other
// 3109 tags.
inline constexpr CTag tagStudyOriginSite{0x3109, 0x1212};
// Group 4008 is even, so IsPrivate() is false for these, although they stand between private
// groups.
inline constexpr CTag tagResultsID{0x4008, 0x0040};
inline constexpr CTag tagInterpretationTranscriptionDate{0x4008, 0x0108};
inline constexpr CTag tagInterpretationTranscriptionTime{0x4008, 0x0109};
inline constexpr CTag tagInterpretationTranscriber{0x4008, 0x010A};
inline constexpr CTag tagInterpretationAuthor{0x4008, 0x010C};
inline constexpr CTag tagInterpretationDiagnosisDescription{0x4008, 0x0115};
inline constexpr CTag tagInterpretationID{0x4008, 0x0200};
inline constexpr CTag tagInterpretationTypeID{0x4008, 0x0210};
inline constexpr CTag tagInterpretationStatusID{0x4008, 0x0212};
inline constexpr CTag tagAbsentKeys{0x4103, 0x1001};
// A private tag, distinct from the standard instance count (0020,1208).
inline constexpr CTag tagNumberOfStudyRelatedImages{0x4113, 0x1010};
inline constexpr CTag tagPixelData{0x7FE0, 0x0010};
// Elements of group FFFE carry no VR even in explicit VR syntaxes: a 32-bit length follows the tag
// at once. The three values, up to 0xFFFEE0DD, stay below CTag::kUndefined, 0xFFFEFFFF.
inline constexpr CTag tagItem{0xFFFE, 0xE000};
inline constexpr CTag tagItemDelimitation{0xFFFE, 0xE00D};
inline constexpr CTag tagSequenceDelimitation{0xFFFE, 0xE0DD};

} // namespace NDcm
