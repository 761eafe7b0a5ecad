// CUIMsgStr: a localised message text taken by its string id from the
// language bundles, with slots "%1" to "%9" that the caller fills, in order,
// by streaming values into it.
#pragma once

#include "platform/cstring.h"

class CGUID;

class CUIMsgStr {
public:
    // The id that loads no text.
    static constexpr unsigned int kNoText = 0xFFFFFFFFu;

    CUIMsgStr(unsigned int id, int slotCount);

    CUIMsgStr& operator<<(int value);
    CUIMsgStr& operator<<(unsigned int value);
    CUIMsgStr& operator<<(unsigned long value);
    // Six significant digits, exponent form for very large or small values.
    CUIMsgStr& operator<<(double value);
    CUIMsgStr& operator<<(const wchar_t* value);
    CUIMsgStr& operator<<(const CString& value);
    CUIMsgStr& operator<<(const CGUID& value);

    // The text as it stands; slots not yet filled show literally.
    CString ToString() const { return m_text; }
    operator CString() const { return m_text; }

    // The slot check of every later construction: declared slots must be in
    // the text and no others.
    static void SetCheckValid(bool on);

private:
    void CheckValid(unsigned int id);
    CUIMsgStr& Fill(const CString& value);

    CString m_text;
    int m_filled = 0;
    int m_slotCount = 0;
    bool m_valid = false;

    static bool s_checkValid;
};
