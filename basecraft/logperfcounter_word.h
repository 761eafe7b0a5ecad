// Reading one word from a wide stream into a CString: a run of characters
// up to white space, or a text in double or single quotes in which a
// backslash takes the next character literally.
#pragma once

#include <iosfwd>

class CString;

// Skips leading white space. The quotes are not part of the word; the end
// of the input ends it. Fails the stream only when nothing was left to read.
std::wistream& operator>>(std::wistream& is, CString& word);
