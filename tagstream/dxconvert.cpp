// Conversions shared by the exchanges of variables with DICOM data.
#include "tagstream/dxconvert.h"

#include "basecraft/vecmath.h"

namespace NDcm::NDX {

RG<unsigned int> ColorToList(unsigned long color) {
    RG<unsigned int> values;
    // The lowest byte comes first: 0x00804020 gives 32, 64, 128, and bits above 23 are dropped.
    for (int shift = 0; shift < 24; shift += 8) values.Add(static_cast<unsigned int>(color >> shift & 0xFF));
    return values;
}

// A wrong count leaves *color untouched. The masks wrap larger numbers instead of clamping them,
// so 300 becomes 44.
bool ColorFromList(const RG<unsigned int>& values, unsigned long* color) {
    if (values.GetSize() != 3) return false;
    *color = (values[0] & 0xFFul) | (values[1] & 0xFFul) << 8 | (values[2] & 0xFFul) << 16;
    return true;
}

RG<double> VectorsToList(std::initializer_list<const CVector*> vectors) {
    RG<double> values;
    for (const CVector* v : vectors)
        for (int i = 0; i < 3; ++i) values.Add((*v)[i]);
    return values;
}

bool VectorsFromList(const RG<double>& values, std::initializer_list<CVector*> vectors) {
    // Checked before the first write, so at stays within values: two vectors need six numbers, and
    // values[3] starts the second.
    if (values.GetSize() != static_cast<int>(vectors.size()) * 3) return false;
    int at = 0;
    for (CVector* v : vectors)
        for (int i = 0; i < 3; ++i) (*v)[i] = values[at++];
    return true;
}

COleDateTime DatePart(const COleDateTime& value) {
    COleDateTime date;
    date.SetDate(value.GetYear(), value.GetMonth(), value.GetDay());
    return date;
}

COleDateTime TimePart(const COleDateTime& value) {
    COleDateTime time;
    // Whole seconds only; a fraction of a second in value is not carried over.
    time.SetTime(value.GetHour(), value.GetMinute(), value.GetSecond());
    return time;
}

COleDateTime Combine(const COleDateTime& date, const COleDateTime& time) {
    COleDateTime combined;
    // A time of day in date and a calendar day in time have no effect.
    combined.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                         time.GetSecond());
    return combined;
}

} // namespace NDcm::NDX
