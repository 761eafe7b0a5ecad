#include "platform/cxxruntime.h"

namespace NPlat {

const std::type_info* CurrentExceptionType() { return abi::__cxa_current_exception_type(); }

bool IsClassType(const std::type_info& type) { return dynamic_cast<const abi::__class_type_info*>(&type) != nullptr; }

} // namespace NPlat
