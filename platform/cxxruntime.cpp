/*
 * Rethrows the exception being handled to tell a thread's forced unwinding from all others, which
 * it swallows, and reads type information through the C++ ABI.
 */
#include "platform/cxxruntime.h"

#include <cxxabi.h>

namespace NPlat {

void LetCancellationThrough() {
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

const std::type_info* CurrentExceptionType() { return abi::__cxa_current_exception_type(); }

bool IsClassType(const std::type_info& type) { return dynamic_cast<const abi::__class_type_info*>(&type) != nullptr; }

} // namespace NPlat
