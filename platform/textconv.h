// A conversion between two character encodings, named as the system's
// converter names them ("UTF-8", "CP1252", "WCHAR_T" for wide text), held
// for the length of a call.
#pragma once

#include <cstddef>

namespace NPlat {

class CTextConverter {
public:
    enum EResult {
        Done, // all the input is converted
        OutputFull, // the output is full; go on with more room
        Stopped // an invalid or cut-off sequence, or a character the target lacks
    };

    CTextConverter(const char* to, const char* from);
    ~CTextConverter();
    CTextConverter(const CTextConverter&) = delete;
    CTextConverter& operator=(const CTextConverter&) = delete;

    bool IsOpen() const;
    // Converts as much as it can, moving the pointers and counts past what
    // it converted. A null input writes the end of a shift state.
    EResult Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) const;
    // Back to the initial shift state.
    void Reset() const;

private:
    void* m_cd;
};

} // namespace NPlat
