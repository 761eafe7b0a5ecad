// CVStatistics: the pixel values a region or a line of a displayed frame
// covers (count, sum, sum of squares, extremes, the profile of a line), as
// the reader sees them: filtered, through the modality LUT, without padding.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/types.h"

#include <cfloat>

class CVSurface;
class CVStatisticsSums;

class CVStatistics {
public:
    // What a profile holds for a sample off the image or on padding.
    static constexpr double kNoSample = -32768.0;

    CVStatistics() = default;

    // Adds the pixels of the rectangle (image pixels, left and top edges
    // included) that lie in the image; with a mask only those under a
    // non-zero byte. The mask holds a byte per pixel of the whole rectangle,
    // rows rounded up to 4 bytes. False, nothing changed, when the rectangle
    // misses the image or there are no pixels.
    bool ComputeArea(const CVSurface* surface, const CRect& rect, const BYTE* mask);
    // Samples the line from start to end, both included, into the profile
    // and the accumulated values.
    bool ComputeLine(const CVSurface* surface, CPoint start, CPoint end);
    // Population deviation; 0 without values.
    double GetStdDev() const;
    // Perimeter, area and the pixel statistics, a line each.
    CString GetFormattedValue() const;

    double m_perimeter = 0;
    bool m_perimeterCalibrated = false;
    double m_area = 0;
    bool m_areaCalibrated = false;
    bool m_imagerCalibration = false;
    unsigned int m_count = 0;
    double m_sum = 0;
    double m_sumSquares = 0;
    double m_min = DBL_MAX;
    double m_max = -DBL_MAX;
    RG<double> m_profile;

private:
    friend class CVStatisticsSums;
    // The same values less the first one accumulated: the deviation taken
    // from these keeps its digits where the plain sum of squares loses them
    // to a large mean. They hold m_shiftedCount values; when that differs
    // from m_count the plain sums were written directly and are used.
    double m_shift = 0;
    double m_shiftedSum = 0;
    double m_shiftedSquares = 0;
    unsigned int m_shiftedCount = 0;
};
