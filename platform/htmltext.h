// The visible text of a web page's body, as the HTML parser reads it: the
// text of every element below <body> in document order, entities decoded,
// without the contents of script and style elements.
#pragma once

#include <string>

namespace NPlat {

// html in any encoding the page declares (UTF-8 when it declares none);
// *text in UTF-8. False when the page cannot be parsed or has no body.
bool HtmlBodyText(const std::string& html, std::string* text);

} // namespace NPlat
