// CBitMaskT<E>: a set of flags of an enumeration whose values are bits.
#pragma once

#include <type_traits>

template <class E>
class CBitMaskT {
public:
    using Bits = unsigned long;

    CBitMaskT() = default;
    CBitMaskT(E flag) : m_bits(static_cast<Bits>(flag)) {}
    static CBitMaskT FromBits(Bits bits) {
        CBitMaskT m;
        m.m_bits = bits;
        return m;
    }

    bool IsSet(E flag) const {
        return (m_bits & static_cast<Bits>(flag)) == static_cast<Bits>(flag) && static_cast<Bits>(flag) != 0;
    }
    void Set(E flag) { m_bits |= static_cast<Bits>(flag); }
    void Clear(E flag) { m_bits &= ~static_cast<Bits>(flag); }
    void Set(E flag, bool on) { on ? Set(flag) : Clear(flag); }
    bool IsEmpty() const { return m_bits == 0; }
    Bits GetBits() const { return m_bits; }

    CBitMaskT& operator|=(CBitMaskT o) {
        m_bits |= o.m_bits;
        return *this;
    }
    friend CBitMaskT operator|(CBitMaskT a, CBitMaskT b) { return a |= b; }
    friend bool operator==(CBitMaskT a, CBitMaskT b) { return a.m_bits == b.m_bits; }

private:
    Bits m_bits = 0;
};
