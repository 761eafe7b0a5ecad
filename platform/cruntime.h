// Small facts and conversions of the C runtime that the libraries above the
// platform layer ask for: the process, its user and its machine, folders
// made one at a time, numbers read in the C locale.
#pragma once

#include <string>

namespace NPlat {

unsigned CurrentProcessId();
// The name of the account the process acts as (its effective user); empty
// when the system does not know it.
std::string EffectiveUserName();
// The machine's host name as the system has it; empty when it cannot say.
std::string HostName();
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
