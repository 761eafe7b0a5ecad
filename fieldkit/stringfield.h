// CD_OSTREL_STRING<K, MAX>: a long text (LT, ST or UT) of at most MAX bytes
// of UTF-8: an 8-byte slot of its offset in the variable area and its byte
// count with the terminating NUL; the text, NUL-terminated, in the variable
// area, padded to a multiple of 8.
#pragma once

#include "fieldkit/charfield.h"
#include "fieldkit/fieldbase.h"
#include "platform/cstring.h"

// The kinds of long text; each stands for the 8-byte slot (offset, count).
struct _OSTREL_LT {
    unsigned char bytes[8];
};
struct _OSTREL_ST {
    unsigned char bytes[8];
};
struct _OSTREL_UT {
    unsigned char bytes[8];
};

namespace NFieldKit {

int WriteLongText(void* slot, char* variableBase, unsigned long* offset, const CString& text, unsigned long max);
int ReadLongText(const void* slot, const CDVariableArea& area, CString* text, NDcm::CSet* set, NDcm::CTag tag);
bool CanReadLongText(const void* slot, const CDVariableArea& area);
unsigned long LongTextBufferSize(const CString& text);

} // namespace NFieldKit

template <class K, unsigned long MAX>
class CD_OSTREL_STRING : public CD_OSTREL_BASE {
public:
    CD_OSTREL_STRING() = default;
    CD_OSTREL_STRING(const CString& text) { *this = text; }
    // Keeps the first MAX characters; Write refuses a text whose UTF-8 form is longer than MAX bytes.
    CD_OSTREL_STRING& operator=(const CString& text) {
        m_text = static_cast<unsigned long>(text.GetLength()) > MAX ? text.Left(static_cast<int>(MAX)) : text;
        return *this;
    }
    CD_OSTREL_STRING& operator=(const wchar_t* text) { return *this = CString(text); }

    const CString& GetText() const { return m_text; }
    static unsigned long sGetFixedSize() { return 8; }

    bool Equals(const CD_OSTREL_BASE& other) const override {
        const auto* o = dynamic_cast<const CD_OSTREL_STRING*>(&other);
        return o && o->m_text == m_text;
    }
    int Read(const void* slot, const CDVariableArea& area, NDcm::CSet* set, NDcm::CTag tag) override {
        return NFieldKit::ReadLongText(slot, area, &m_text, set, tag);
    }
    int Write(void* slot, char* variableBase, unsigned long* offset) const override {
        return NFieldKit::WriteLongText(slot, variableBase, offset, m_text, MAX);
    }
    // The element's text, not shortened.
    int ReadFromDICOM(const NDcm::CSet& set, NDcm::CTag tag, int* empty) override {
        return NFieldKit::TextFromDICOM(set, tag, &m_text, empty);
    }
    unsigned long GetFixedSize() const override { return 8; }
    unsigned long GetRealSize() const override { return static_cast<unsigned long>(m_text.GetLength()); }
    unsigned long GetBufferSize() const override { return NFieldKit::LongTextBufferSize(m_text); }
    bool CanRead(const void* slot, const CDVariableArea& area) const override {
        return NFieldKit::CanReadLongText(slot, area);
    }

private:
    CString m_text;
};
