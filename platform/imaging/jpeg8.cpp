// The coders of 8-bit samples, over libjpeg-turbo.
#include "platform/imaging/jpegcoder.h"

#include <cstdio>

namespace NImagingJpeg::NIjg8 {
#include <jpeglib.h>
// jerror.h holds the message codes.
#include <jerror.h>
} // namespace NImagingJpeg::NIjg8

#define LV_IJG_NAMESPACE NIjg8
#include "platform/imaging/jpegcoder_impl.h"
