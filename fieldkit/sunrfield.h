// CD_OSTREL_SUNR<X, S, U>: a number whose signedness travels with it: an
// 8-byte slot of a u32 signed flag and the value's 16 bits (_OSTREL_XS) or
// 32 bits (_OSTREL_XL). The value is held in an int, sign- or zero-extended
// by the flag.
#pragma once

#include "fieldkit/fieldbase.h"

#include <type_traits>

// The two slot kinds: flag, then a 16-bit value and 2 unused bytes, or a 32-bit value.
struct _OSTREL_XS {
    unsigned char bytes[8];
};
struct _OSTREL_XL {
    unsigned char bytes[8];
};

namespace NFieldKit {

int ReadSignedOrUnsigned(const void* slot, bool wide, bool* isSigned, NDcm::CSet* set, NDcm::CTag tag);
void WriteSignedOrUnsigned(void* slot, bool wide, bool isSigned, int value);
// The element's number; the signed flag is not touched.
int SignedOrUnsignedFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* value, int* empty);

} // namespace NFieldKit

template <class X, class S, class U>
class CD_OSTREL_SUNR : public CD_OSTREL_BASE {
    static constexpr bool kWide = std::is_same_v<X, _OSTREL_XL>;
    static_assert(kWide || std::is_same_v<X, _OSTREL_XS>, "16-bit or 32-bit slots");

public:
    CD_OSTREL_SUNR() = default;
    // Unsigned, with the value.
    CD_OSTREL_SUNR& operator=(int value) {
        m_signed = false;
        m_value = value;
        return *this;
    }

    bool IsSigned() const { return m_signed; }
    void SetSigned(bool isSigned) { m_signed = isSigned; }
    int GetValue() const { return m_value; }
    void SetValue(bool isSigned, int value) {
        m_signed = isSigned;
        m_value = value;
    }
    static unsigned long sGetFixedSize() { return 8; }
    const wchar_t* GetDisplayFormat() const {
        if (kWide) return m_signed ? L"%d" : L"%u";
        return m_signed ? L"%hd" : L"%hu";
    }

    bool Equals(const CD_OSTREL_BASE& other) const override {
        const auto* o = dynamic_cast<const CD_OSTREL_SUNR*>(&other);
        return o && o->m_value == m_value;
    }
    int Read(const void* slot, const CDVariableArea&, NDcm::CSet* set, NDcm::CTag tag) override {
        m_value = NFieldKit::ReadSignedOrUnsigned(slot, kWide, &m_signed, set, tag);
        return 1;
    }
    int Write(void* slot, char*, unsigned long*) const override {
        NFieldKit::WriteSignedOrUnsigned(slot, kWide, m_signed, m_value);
        return 1;
    }
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        return NFieldKit::SignedOrUnsignedFromDICOM(set, tag, &m_value, empty);
    }
    unsigned long GetFixedSize() const override { return 8; }
    unsigned long GetRealSize() const override { return kWide ? 4 : 2; }

private:
    bool m_signed = false;
    int m_value = 0;
};
