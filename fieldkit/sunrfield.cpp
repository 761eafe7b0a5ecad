/*
 * Moves a number and its signedness between an 8-byte slot, a data set element and the int a field
 * holds. Reading a slot can also store the number as an element whose representation follows the
 * flag and width; taking one from a data set fills only the int. No state is kept here, so the
 * flag travels through the caller's bool.
 */
#include "fieldkit/sunrfield.h"

#include "fieldkit/littleendian.h"
#include "tagstream/set.h"
#include "tagstream/value.h"

#include <cstdint>

namespace NFieldKit {

int ReadSignedOrUnsigned(const void* slot, bool wide, bool* isSigned, NDcm::CSet* set, NDcm::CTag tag) {
    const auto* bytes = static_cast<const unsigned char*>(slot);
    *isSigned = GetU32(bytes) != 0;
    int value = 0;
    // Bytes FF FF in a 16-bit slot become -1 with the flag set and 65535 without it.
    if (wide)
        value = static_cast<std::int32_t>(GetU32(bytes + 4));
    else
        value = *isSigned ? static_cast<std::int16_t>(GetU16(bytes + 4)) : GetU16(bytes + 4);
    if (set && tag != CD_OSTREL_BASE::kNoTag) {
        using namespace NDcm;
        CValue dicom(wide ? (*isSigned ? EVR_SL : EVR_UL) : (*isSigned ? EVR_SS : EVR_US));
        if (*isSigned)
            dicom.Set(value);
        else
            dicom.Set(static_cast<unsigned int>(value));
        set->InsertValueFromSet(tag, dicom, nullptr);
    }
    return value;
}

void WriteSignedOrUnsigned(void* slot, bool wide, bool isSigned, int value) {
    auto* bytes = static_cast<unsigned char*>(slot);
    PutU32(bytes, isSigned ? 1 : 0);
    if (wide)
        PutU32(bytes + 4, static_cast<std::uint32_t>(value));
    else
        PutU16(bytes + 4, static_cast<std::uint16_t>(value));
}

int SignedOrUnsignedFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* value, int* empty) {
    *empty = 1;
    const NDcm::CValue* element = set.FindValue(tag);
    if (!element) return 0;
    // An empty element succeeds with *empty still 1 and *value unchanged; an absent one returns 0.
    if (element->IsEmpty()) return 1;
    // Through 64 bits, so that an unsigned long value above INT_MAX keeps its 32 bits.
    long long taken = 0;
    if (!element->Get(&taken)) return 0;
    *value = static_cast<int>(static_cast<std::uint32_t>(taken));
    *empty = 0;
    return 1;
}

} // namespace NFieldKit
