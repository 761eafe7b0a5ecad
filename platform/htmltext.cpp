// The HTML half of the XML module: pages parsed with libxml2's forgiving
// HTML parser, which accepts the tag soup that web servers send.
#include "platform/htmltext.h"

#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <memory>

namespace NPlat {
namespace {

// Compares without regard to case, so the spelling of a tag does not matter; a node without a name
// matches nothing.
bool Named(const xmlNode* node, const char* name) {
    return node->name && ::strcasecmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Searches depth first through node, its following siblings and everything below them. A null
// node, as from a document without a root, gives null.
const xmlNode* FindBody(const xmlNode* node) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && Named(node, "body")) return node;
        if (const xmlNode* found = FindBody(node->children)) return found;
    }
    return nullptr;
}

// Follows siblings as well as children, so the caller passes the body's first child: starting at
// the body itself would also take in what comes after it. Texts are joined with nothing between
// them: two paragraphs "a" and "b" with no blank in the markup become "ab".
void Collect(const xmlNode* node, std::string* text) {
    for (; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content) *text += reinterpret_cast<const char*>(node->content);
        } else if (node->type == XML_ELEMENT_NODE && !Named(node, "script") && !Named(node, "style")) {
            Collect(node->children, text);
        }
    }
}

} // namespace

bool HtmlBodyText(const std::string& html, std::string* text) {
    if (!text) return false;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
        xmlFreeDoc);
    if (!document) return false;
    const xmlNode* body = FindBody(xmlDocGetRootElement(document.get()));
    if (!body) return false;
    // Cleared only once a body is found, so a failed call leaves the caller's text as it was.
    text->clear();
    Collect(body->children, text);
    return true;
}

} // namespace NPlat

// C linkage keeps the name unmangled for lookup by name, yet the parameters are C++ strings, so
// the caller must be built with the same string layout.
extern "C" __attribute__((visibility("default"))) bool LvHtmlBodyText(const std::string& html, std::string* text) {
    return NPlat::HtmlBodyText(html, text);
}
