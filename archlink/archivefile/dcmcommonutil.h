// NDcmCommonUtil: reading an image that arrives as a DICOM byte stream (a
// PACS archive stream or a standard Part 10 stream) into a patient tree of
// one image whose frames then collect their bytes through CPacketFrame
// receivers; and the helpers of that: a data set read into a patient tree,
// character-set information from a list of charset numbers.
#pragma once

#include "basecraft/rgq.h"
#include "platform/cstring.h"

#include <memory>

class CDPatient;
class CPacketFrame;

namespace NDcm {
class CCharsetInfo;
class CStrm;
} // namespace NDcm

namespace NDcmCommonUtil {

// The stream up to the pixel data as a patient with one study, series and
// image; frames gets one receiver per frame and the stream stands at the
// first frame's first byte. Null when the stream holds no usable image:
// no pixel data, an unknown compression, or frame sizes that the pixel
// data cannot hold. Stream exceptions of the scan pass to the caller.
std::unique_ptr<CDPatient> ReadDicom(NDcm::CStrm* strm, RGQ<CPacketFrame>& frames,
                                     const NDcm::CCharsetInfo* charset);
// A data set of at most length bytes from the stream's position, wrapped
// into a new patient tree; null, logged, when it cannot be read.
std::unique_ptr<CDPatient> CreatePatientFromStream(NDcm::CStrm* strm, const NDcm::CCharsetInfo* charset,
                                                   unsigned length);
// From a ";"-separated list of charset numbers; null when none was accepted.
std::unique_ptr<NDcm::CCharsetInfo> CharsetInfoFromString(const CString& numbers);

} // namespace NDcmCommonUtil
