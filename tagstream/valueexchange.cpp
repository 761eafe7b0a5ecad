/*
 * Converts between program variables and the lists of numbers or split halves stored for them,
 * mostly as pairs of opposite functions. The functions share no state. Those that can fail report
 * it in their result, and the list readers test the count before they write.
 */
#include "tagstream/valueexchange.h"

#include "basecraft/vecmath.h"
#include "platform/oledatetime.h"

namespace NDcm::NValueExchange {

// Values 255, 128, 0 give 0x000080FF; a value of 256 is cut to 0.
bool ColorFromValues(const RG<unsigned int>& values, unsigned long* color) {
    if (values.GetSize() != 3) return false;
    *color = (values[0] & 0xFFul) | (values[1] & 0xFFul) << 8 | (values[2] & 0xFFul) << 16;
    return true;
}

RG<unsigned int> ColorToValues(unsigned long color) {
    RG<unsigned int> values;
    // Shifts 0, 8 and 16 pick red, green and blue; bits 24 and up are dropped.
    for (int shift = 0; shift < 24; shift += 8) values.Add(static_cast<unsigned int>(color >> shift & 0xFF));
    return values;
}

bool VectorsFromValues(const RG<double>& values, CVector* vectors, int count) {
    if (values.GetSize() != 3 * count) return false;
    // The caller provides room for count vectors; vector 1 takes values 3, 4 and 5.
    for (int i = 0; i < count; ++i) vectors[i] = CVector(values[3 * i], values[3 * i + 1], values[3 * i + 2]);
    return true;
}

RG<double> VectorsToValues(const CVector* vectors, int count) {
    RG<double> values;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) values.Add(vectors[i][c]);
    return values;
}

COleDateTime DatePart(const COleDateTime& value) {
    return COleDateTime(value.GetYear(), value.GetMonth(), value.GetDay(), 0, 0, 0);
}

COleDateTime TimePart(const COleDateTime& value) {
    return COleDateTime(1899, 12, 30, value.GetHour(), value.GetMinute(), value.GetSecond());
}

bool Combine(const COleDateTime& date, const COleDateTime& time, COleDateTime* value) {
    value->SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                       time.GetSecond());
    return value->GetStatus() == COleDateTime::valid;
}

// last points one past the final entry; of equal entries the first wins.
int FindText(const CString& text, const wchar_t* const* first, const wchar_t* const* last) {
    for (const wchar_t* const* entry = first; entry != last; ++entry)
        if (text == *entry) return static_cast<int>(entry - first);
    return -1;
}

} // namespace NDcm::NValueExchange
