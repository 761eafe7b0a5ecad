// Small facts and conversions of the C runtime that the libraries above the
// platform layer ask for: the process, its user and its machine, folders
// made one at a time, numbers read in the C locale.
#pragma once

#include <cstddef>
#include <string>

namespace NPlat {

unsigned CurrentProcessId();
// The name of the account the process acts as (its effective user); empty
// when the system does not know it.
std::string EffectiveUserName();
// The full name the account database gives the effective user (the comment
// field up to its first comma); empty when it gives none.
std::string EffectiveUserFullName();
// The home folder the account database gives the effective user; empty when
// it does not know it.
std::string EffectiveUserHome();
// True when the process acts as the super-user (its effective user is root).
bool IsSuperUser();
// The machine's host name as the system has it; empty when it cannot say.
std::string HostName();
// Overwrites the bytes with zeros, a store the compiler keeps even when
// nothing reads the bytes again: for secrets about to be let go.
void WipeMemory(void* data, std::size_t size);
// Makes one folder (its parent must exist), open to all as the umask
// allows; false, the error kept, when it cannot (also when it exists).
bool MakeFolder(const char* osPath);
// The number at the start of the text as the C locale reads it: a decimal
// point whatever the program's locale; end (when not null) points after it.
double WideToDoubleC(const wchar_t* text, wchar_t** end);
// The same for UTF-8 (or ASCII) text.
double NarrowToDoubleC(const char* text, char** end);
// snprintf of one double with format (one real conversion) in the C locale:
// a decimal point whatever the program's locale. What snprintf returns.
int FormatDoubleC(char* buffer, std::size_t size, const char* format, double value);
// The measurement system of the user's locale (LC_MEASUREMENT of the
// environment): 1 metric, 2 US units, 0 unknown.
int UserMeasurementSystem();

} // namespace NPlat
