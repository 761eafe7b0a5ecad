// The coders of 12-bit samples, over GDCM's 12-bit build of the IJG library
// (its symbols carry a prefix of their own, so it lives beside libjpeg-turbo).
#include "platform/imaging/jpegcoder.h"

#include <cstdio>
#include <cstdlib>

namespace NImagingJpeg::NIjg12 {
extern "C" {
#include <gdcm-3.0/gdcmjpeg/12/jpeglib.h>
// jerror.h holds the message codes.
#include <gdcm-3.0/gdcmjpeg/12/jerror.h>
}
} // namespace NImagingJpeg::NIjg12

#define LV_IJG_NAMESPACE NIjg12
#include "platform/imaging/jpegcoder_impl.h"
