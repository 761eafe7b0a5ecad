// What the C++ runtime knows of exceptions and types that the crash handler
// and the outermost catch clauses ask for: the type of the exception being
// handled, whether a type is a class, and the unwinding of a cancelled
// thread, which a catch-all must let pass.
#pragma once

#include <typeinfo>

namespace NPlat {

// Throws on the unwinding of a cancelled thread, which a catch-all clause
// meets and must let pass, when that is what the calling thread is
// handling; returns for any other exception. Only inside a catch clause.
void LetCancellationThrough();

// The type of the exception the calling thread is handling; null outside a
// catch clause.
const std::type_info* CurrentExceptionType();
// True when type describes a class (or struct), not a fundamental, pointer
// or enumeration type.
bool IsClassType(const std::type_info& type);

} // namespace NPlat
