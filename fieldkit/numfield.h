// Number fields: CD_OSTREL_NR<T, U> holds a value of type U in a binary
// slot of type T (float, double, int, short int, unsigned int, unsigned
// short int); CD_OSTREL_NRS<N, T> holds a number as text in N bytes, the
// decimal (16, double) and integer (12, int) strings of DICOM.
#pragma once

#include "fieldkit/fieldbase.h"
#include "platform/cstring.h"

#include <type_traits>

namespace NFieldKit {

// Values into a data set under the tag, by the dictionary's VR for the tag.
void StoreText(NDcm::CSet* set, NDcm::CTag tag, const CString& text);
void StoreNumber(NDcm::CSet* set, NDcm::CTag tag, double value);
void StoreNumber(NDcm::CSet* set, NDcm::CTag tag, int value);
void StoreNumber(NDcm::CSet* set, NDcm::CTag tag, unsigned int value);
// The element's value: 0 when absent; 1 with *empty set when it has no
// value (the output kept); 0 when it does not convert.
int NumberFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, double* value, int* empty);
int NumberFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* value, int* empty);
int NumberFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, unsigned int* value, int* empty);
// The nearest float, infinite beyond the float range as IEEE 754 rounds.
float ToFloat(double value);

// Exactly one number in the text (leading white space allowed), read as
// the display format would; ints out of range do not count.
bool ScanNumber(const CString& text, double* value);
bool ScanNumber(const CString& text, int* value);
// The slot's text up to its first NUL, one character per byte, trimmed.
CString ReadNumberText(const char* slot, unsigned long width);
void WriteNumberText(char* slot, unsigned long width, const CString& text);
// Warning 10523 for a text that is not empty and does not scan.
void WarnUnreadableNumber(const CString& text, const wchar_t* format);
int NumberTextFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty);

template <class T>
struct CNumberSlot;
template <>
struct CNumberSlot<float> {
    static constexpr const wchar_t* kFormat = L"%f";
    static double Get(const void* at);
    static void Put(void* at, double value);
};
template <>
struct CNumberSlot<double> {
    static constexpr const wchar_t* kFormat = L"%lf";
    static double Get(const void* at);
    static void Put(void* at, double value);
};
template <>
struct CNumberSlot<int> {
    static constexpr const wchar_t* kFormat = L"%d";
    static int Get(const void* at);
    static void Put(void* at, int value);
};
template <>
struct CNumberSlot<short int> {
    static constexpr const wchar_t* kFormat = L"%hd";
    static int Get(const void* at);
    static void Put(void* at, int value);
};
template <>
struct CNumberSlot<unsigned int> {
    static constexpr const wchar_t* kFormat = L"%u";
    static unsigned int Get(const void* at);
    static void Put(void* at, unsigned int value);
};
template <>
struct CNumberSlot<unsigned short int> {
    static constexpr const wchar_t* kFormat = L"%hu";
    static unsigned int Get(const void* at);
    static void Put(void* at, unsigned int value);
};

} // namespace NFieldKit

template <class T, class U>
class CD_OSTREL_NR : public CD_OSTREL_BASE {
    using Slot = NFieldKit::CNumberSlot<T>;

public:
    CD_OSTREL_NR() = default;
    CD_OSTREL_NR(U value) { *this = value; }
    // The value as the slot will hold it: rounded to float, or the low 16 bits.
    CD_OSTREL_NR& operator=(U value) {
        if constexpr (std::is_same_v<T, float>)
            m_value = NFieldKit::ToFloat(value);
        else if constexpr (std::is_same_v<T, short int>)
            m_value = static_cast<short int>(static_cast<unsigned short>(value));
        else if constexpr (std::is_same_v<T, unsigned short int>)
            m_value = value & 0xFFFFu;
        else
            m_value = value;
        return *this;
    }

    U GetValue() const { return m_value; }
    operator U() const { return m_value; }
    static unsigned long sGetFixedSize() { return sizeof(T); }
    const wchar_t* GetDisplayFormat() const { return Slot::kFormat; }

    bool Equals(const CD_OSTREL_BASE& other) const override {
        const auto* o = dynamic_cast<const CD_OSTREL_NR*>(&other);
        return o && o->m_value == m_value;
    }
    int Read(const void* slot, const CDVariableArea&, NDcm::CSet* set, NDcm::CTag tag) override {
        m_value = Slot::Get(slot);
        if (set) NFieldKit::StoreNumber(set, tag, m_value);
        return 1;
    }
    int Write(void* slot, char*, unsigned long*) const override {
        Slot::Put(slot, m_value);
        return 1;
    }
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        return NFieldKit::NumberFromDICOM(set, tag, &m_value, empty);
    }
    unsigned long GetFixedSize() const override { return sizeof(T); }
    unsigned long GetRealSize() const override { return sizeof(T); }
    unsigned long GetAlignment() const override { return sizeof(T); }

private:
    U m_value = U();
};

template <unsigned N, class T>
class CD_OSTREL_NRS : public CD_OSTREL_BASE {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, int>, "decimal or integer strings");

public:
    CD_OSTREL_NRS() = default;
    CD_OSTREL_NRS(T value) { *this = value; }
    // The value and its text in the display format.
    CD_OSTREL_NRS& operator=(T value) {
        m_value = value;
        m_text = FormatString(GetDisplayFormat(), value);
        return *this;
    }

    T GetValue() const { return m_value; }
    const CString& GetText() const { return m_text; }
    static unsigned long sGetFixedSize() { return N; }
    const wchar_t* GetDisplayFormat() const { return std::is_same_v<T, double> ? L"%lf" : L"%d"; }

    // Equal by value, whatever the texts.
    bool Equals(const CD_OSTREL_BASE& other) const override {
        const auto* o = dynamic_cast<const CD_OSTREL_NRS*>(&other);
        return o && o->m_value == m_value;
    }
    int Read(const void* slot, const CDVariableArea&, NDcm::CSet* set, NDcm::CTag tag) override {
        m_text = NFieldKit::ReadNumberText(static_cast<const char*>(slot), N);
        if (!NFieldKit::ScanNumber(m_text, &m_value)) {
            NFieldKit::WarnUnreadableNumber(m_text, GetDisplayFormat());
            m_value = 0;
            m_text = L"0";
        }
        if (set) NFieldKit::StoreText(set, tag, m_text);
        return 1;
    }
    // The text carries the value.
    int Write(void* slot, char*, unsigned long*) const override {
        NFieldKit::WriteNumberText(static_cast<char*>(slot), N, m_text);
        return 1;
    }
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        CString text;
        if (!NFieldKit::NumberTextFromDICOM(set, tag, &text, empty)) return 0;
        m_text = text;
        m_value = 0;
        if (!*empty && !NFieldKit::ScanNumber(m_text, &m_value)) m_value = 0;
        return 1;
    }
    int IsString() const override { return 1; }
    unsigned long GetFixedSize() const override { return N; }
    unsigned long GetRealSize() const override { return N; }
    unsigned long GetAlignment() const override { return 1; }

private:
    CString m_text;
    T m_value = T();
};
