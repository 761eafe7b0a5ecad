// The keywords of the layout-definition language with their terminals, in
// the order the scanner tries them.
#pragma once

#include <cstddef>

struct CLayoutKeyword {
    const wchar_t* text;
    int token;
};

// The table and its number of entries.
const CLayoutKeyword* LayoutKeywordTable(std::size_t* count);
// The terminal of a whole word, or 0 when it is no keyword.
int FindLayoutKeyword(const wchar_t* word, std::size_t length);
