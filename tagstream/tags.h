// NDcm::tag...: the tags that code of the whole system names, standard and
// private, in one place. Private tags are written in dictionary form.
#pragma once

#include "tagstream/tag.h"

namespace NDcm {

inline constexpr CTag tagCommandGroupLength{0x0000, 0x0000};
inline constexpr CTag tagFileMetaGroupLength{0x0002, 0x0000};
inline constexpr CTag tagMediaStorageSOPClassUID{0x0002, 0x0002};
inline constexpr CTag tagMediaStorageSOPInstanceUID{0x0002, 0x0003};
inline constexpr CTag tagTransferSyntaxUID{0x0002, 0x0010};
inline constexpr CTag tagLengthToEnd{0x0008, 0x0001};
inline constexpr CTag tagSpecificCharacterSet{0x0008, 0x0005};
inline constexpr CTag tagImageType{0x0008, 0x0008};
inline constexpr CTag tagSOPClassUID{0x0008, 0x0016};
inline constexpr CTag tagSOPInstanceUID{0x0008, 0x0018};
inline constexpr CTag tagStudyDate{0x0008, 0x0020};
inline constexpr CTag tagModality{0x0008, 0x0060};
inline constexpr CTag tagReferencedImageSequence{0x0008, 0x1140};
inline constexpr CTag tagSourceImageSequence{0x0008, 0x2112};
inline constexpr CTag tagPatientName{0x0010, 0x0010};
inline constexpr CTag tagPatientID{0x0010, 0x0020};
inline constexpr CTag tagStudyInstanceUID{0x0020, 0x000D};
inline constexpr CTag tagSeriesInstanceUID{0x0020, 0x000E};
inline constexpr CTag tagSamplesPerPixel{0x0028, 0x0002};
inline constexpr CTag tagRows{0x0028, 0x0010};
inline constexpr CTag tagColumns{0x0028, 0x0011};
inline constexpr CTag tagBitsAllocated{0x0028, 0x0100};
inline constexpr CTag tagBitsStored{0x0028, 0x0101};
inline constexpr CTag tagPixelRepresentation{0x0028, 0x0103};
inline constexpr CTag tagSmallestImagePixelValue{0x0028, 0x0106};
inline constexpr CTag tagPixelData{0x7FE0, 0x0010};
inline constexpr CTag tagItem{0xFFFE, 0xE000};
inline constexpr CTag tagItemDelimitation{0xFFFE, 0xE00D};
inline constexpr CTag tagSequenceDelimitation{0xFFFE, 0xE0DD};

} // namespace NDcm
