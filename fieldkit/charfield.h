// Character fields: CD_OSTREL_CHAR<N> holds a text in a slot of N bytes of
// UTF-8, NUL-padded (no terminator when the text fills the slot); the age,
// date, time, date-time, person-name and UID fields are character fields of
// the widths of their value representations.
#pragma once

#include "fieldkit/fieldbase.h"
#include "platform/cstring.h"

namespace NFieldKit {

// The bodies that all character fields share.
int ReadText(const char* slot, unsigned long width, CString* text, NDcm::CSet* set, NDcm::CTag tag);
void WriteText(char* slot, unsigned long width, const CString& text);
int TextFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty);
// As TextFromDICOM, but an empty value leaves the text as it was, and
// yyyy.mm.dd (DA) or hh:mm:ss[.f] (TM) lose their separators.
int DateFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty);
int TimeFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, CString* text, int* empty);
int GetIntAt(CString text, int position, const wchar_t* format, wchar_t separator);

} // namespace NFieldKit

template <unsigned N>
class CD_OSTREL_CHAR : public CD_OSTREL_BASE {
public:
    CD_OSTREL_CHAR() = default;
    CD_OSTREL_CHAR(const CString& text) : m_text(text) {}
    CD_OSTREL_CHAR(const wchar_t* text) : m_text(text) {}
    CD_OSTREL_CHAR& operator=(const CString& text) {
        m_text = text;
        return *this;
    }

    const CString& GetText() const { return m_text; }
    void SetText(const CString& text) { m_text = text; }
    static unsigned long sGetFixedSize() { return N; }

    // The number that format (for swscanf) reads at position of the text
    // without the separator characters (a blank removes nothing); 0 when
    // the text is shorter or no number is there.
    int GetInt(int position, const wchar_t* format, wchar_t separator) const {
        return NFieldKit::GetIntAt(m_text, position, format, separator);
    }

    bool Equals(const CD_OSTREL_BASE& other) const override {
        const auto* o = dynamic_cast<const CD_OSTREL_CHAR*>(&other);
        return o && o->m_text == m_text;
    }
    int Read(const void* slot, const CDVariableArea&, NDcm::CSet* set, NDcm::CTag tag) override {
        return NFieldKit::ReadText(static_cast<const char*>(slot), N, &m_text, set, tag);
    }
    int Write(void* slot, char*, unsigned long*) const override {
        NFieldKit::WriteText(static_cast<char*>(slot), N, m_text);
        return 1;
    }
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        return NFieldKit::TextFromDICOM(set, tag, &m_text, empty);
    }
    int IsString() const override { return 1; }
    unsigned long GetFixedSize() const override { return N; }
    unsigned long GetRealSize() const override { return static_cast<unsigned long>(m_text.GetLength()); }
    unsigned long GetAlignment() const override { return 1; }

protected:
    CString m_text;
};

class CD_OSTREL_AS : public CD_OSTREL_CHAR<4> {
public:
    using CD_OSTREL_CHAR<4>::CD_OSTREL_CHAR;
    using CD_OSTREL_CHAR<4>::operator=;
};

class CD_OSTREL_DA : public CD_OSTREL_CHAR<8> {
public:
    using CD_OSTREL_CHAR<8>::CD_OSTREL_CHAR;
    using CD_OSTREL_CHAR<8>::operator=;
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        return NFieldKit::DateFromDICOM(set, tag, &m_text, empty);
    }
};

class CD_OSTREL_TM : public CD_OSTREL_CHAR<16> {
public:
    using CD_OSTREL_CHAR<16>::CD_OSTREL_CHAR;
    using CD_OSTREL_CHAR<16>::operator=;
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        return NFieldKit::TimeFromDICOM(set, tag, &m_text, empty);
    }
};

class CD_OSTREL_DT : public CD_OSTREL_CHAR<26> {
public:
    using CD_OSTREL_CHAR<26>::CD_OSTREL_CHAR;
    using CD_OSTREL_CHAR<26>::operator=;
};

class CD_OSTREL_PN : public CD_OSTREL_CHAR<64> {
public:
    using CD_OSTREL_CHAR<64>::CD_OSTREL_CHAR;
    using CD_OSTREL_CHAR<64>::operator=;
};

// A data set given to Read receives the text before its trailing blanks go.
class CD_OSTREL_UI : public CD_OSTREL_CHAR<64> {
public:
    using CD_OSTREL_CHAR<64>::CD_OSTREL_CHAR;
    using CD_OSTREL_CHAR<64>::operator=;
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override {
        const int result = CD_OSTREL_CHAR<64>::Read(slot, area, set, tag);
        m_text.TrimRight();
        return result;
    }
    int IsUID() const override { return 1; }
};
