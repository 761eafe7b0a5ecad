// What the C++ runtime knows of exceptions and types that the crash handler
// and the outermost catch clauses ask for: the type of the exception being
// handled, whether a type is a class, and the unwinding of a cancelled
// thread, which a catch-all must let pass.
#pragma once

#include <cxxabi.h>
#include <typeinfo>

namespace NPlat {

// Thrown through a thread's frames when it is cancelled: a catch clause that
// meets it must throw it on.
using ForcedUnwind = abi::__forced_unwind;

// The type of the exception the calling thread is handling; null outside a
// catch clause.
const std::type_info* CurrentExceptionType();
// True when type describes a class (or struct), not a fundamental, pointer
// or enumeration type.
bool IsClassType(const std::type_info& type);

} // namespace NPlat
