#include "basecraft/logperfcounter_word.h"

#include "platform/cstring.h"

#include <cwctype>
#include <istream>
#include <string>

std::wistream& operator>>(std::wistream& is, CString& word) {
    word.Empty();
    std::wistream::sentry ok(is); // skips white space; fails the stream at the end of input
    if (!ok) return is;
    std::wstring text;
    const auto end = std::wistream::traits_type::eof();
    const auto first = is.peek();
    if (first == L'"' || first == L'\'') {
        const auto quote = is.get();
        for (auto c = is.get(); c != end && c != quote; c = is.get()) {
            if (c == L'\\') {
                c = is.get();
                if (c == end) break;
            }
            text += static_cast<wchar_t>(c);
        }
        // The end of input inside the quotes ends the word; the stream keeps
        // only its end-of-file mark, so that the word still counts as read.
        if (is.eof()) is.clear(std::ios::eofbit);
    } else {
        for (auto c = is.peek(); c != end && !std::iswspace(static_cast<wint_t>(c)); c = is.peek())
            text += static_cast<wchar_t>(is.get());
        if (is.eof()) is.clear(std::ios::eofbit);
    }
    word = CString(std::move(text));
    return is;
}
