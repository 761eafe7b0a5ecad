// The value conversions that the exchanges of program variables with DICOM
// data share (the toolkit's NDcm::CDcmDX and the object model's own): a
// colour reference as three numbers, vectors as lists of doubles, and a
// date-time split into a date and a time of day and joined again.
#pragma once

#include "basecraft/rg.h"
#include "platform/oledatetime.h"

#include <initializer_list>

class CVector;

namespace NDcm::NDX {

// Red, green and blue of a colour reference 0x00BBGGRR, in this order.
RG<unsigned int> ColorToList(unsigned long color);
// The colour of exactly three numbers, each cut to 8 bits; false otherwise.
bool ColorFromList(const RG<unsigned int>& values, unsigned long* color);

// The coordinates of the vectors one after the other.
RG<double> VectorsToList(std::initializer_list<const CVector*> vectors);
// Exactly three coordinates for each vector, in order; false (the vectors
// unchanged) for any other count.
bool VectorsFromList(const RG<double>& values, std::initializer_list<CVector*> vectors);

// The calendar date at midnight.
COleDateTime DatePart(const COleDateTime& value);
// The time of day on 30 December 1899.
COleDateTime TimePart(const COleDateTime& value);
// The year, month and day of date with the hour, minute and second of
// time; invalid when either is invalid or the result is no date-time.
COleDateTime Combine(const COleDateTime& date, const COleDateTime& time);

} // namespace NDcm::NDX
