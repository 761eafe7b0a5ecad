// Small facts and conversions of the C runtime that the libraries above the
// platform layer ask for: the process id, folders made one at a time, and
// numbers read in the C locale.
#pragma once

namespace NPlat {

unsigned CurrentProcessId();
// Makes one folder (its parent must exist), open to all as the umask
// allows; false, the error kept, when it cannot (also when it exists).
bool MakeFolder(const char* osPath);
// The number at the start of the text as the C locale reads it: a decimal
// point whatever the program's locale; end (when not null) points after it.
double WideToDoubleC(const wchar_t* text, wchar_t** end);
// The measurement system of the user's locale (LC_MEASUREMENT of the
// environment): 1 metric, 2 US units, 0 unknown.
int UserMeasurementSystem();

} // namespace NPlat
