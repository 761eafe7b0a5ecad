// NDcm::NValueExchange: the value conversions that the exchanges between
// program variables and DICOM values share, whether they work on a data
// set or on an object of the object model: colours as three values,
// vectors as lists of doubles, a date-time split over a date and a time
// attribute, and enumerations stored as texts.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

class COleDateTime;
class CVector;

namespace NDcm::NValueExchange {

// A colour reference 0x00BBGGRR from exactly three values (each cut to 8
// bits, red first); false, colour unchanged, for any other count.
bool ColorFromValues(const RG<unsigned int>& values, unsigned long* color);
RG<unsigned int> ColorToValues(unsigned long color);

// count vectors from exactly 3 x count doubles, in order; false, vectors
// unchanged, for any other count.
bool VectorsFromValues(const RG<double>& values, CVector* vectors, int count);
RG<double> VectorsToValues(const CVector* vectors, int count);

// The calendar date at midnight, and the time of day on 30 December 1899:
// the two halves written under a date and a time attribute.
COleDateTime DatePart(const COleDateTime& value);
COleDateTime TimePart(const COleDateTime& value);
// The year, month and day of date with the hour, minute and second of
// time; false, value invalid, when that is no valid date-time (an invalid
// part gives -1 for each of its fields).
bool Combine(const COleDateTime& date, const COleDateTime& time, COleDateTime* value);

// The position of text in the table (compared case-sensitively), -1 when
// it is not there.
int FindText(const CString& text, const wchar_t* const* first, const wchar_t* const* last);

} // namespace NDcm::NValueExchange
