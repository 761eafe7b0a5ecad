// XPath selection for the DOM stand-in: selectNodes and selectSingleNode
// with the prefix bindings of the document's "SelectionNamespaces".
#include "platform/xmlimpl.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cwctype>

namespace NXmlImpl {

// Runs XPath queries on a node with prefixes taken from a string of xmlns declarations. The parser
// turns that string into prefix and URI pairs, and the selection registers the document's pairs
// before it evaluates the expression. For example, xmlns:a='urn:x' xmlns="urn:y" gives ("a",
// "urn:x") and ("", "urn:y"). Blank text is valid and gives no pairs; on a false return the pairs
// read before the error remain in the vector.
bool ParseSelectionNamespaces(const CString& text, std::vector<std::pair<std::string, std::string>>* bindings) {
    const std::wstring& s = text.Str();
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    };
    bindings->clear();
    for (;;) {
        skipBlanks();
        if (i == s.size()) return true;
        // With fewer than five characters left, compare sees a shorter piece and reports a
        // mismatch, so a cut-off word is rejected.
        if (s.compare(i, 5, L"xmlns") != 0) return false;
        i += 5;
        std::wstring prefix;
        if (i < s.size() && s[i] == L':') {
            ++i;
            while (i < s.size() && s[i] != L'=' && !std::iswspace(static_cast<wint_t>(s[i]))) prefix += s[i++];
            if (prefix.empty()) return false;
        }
        skipBlanks();
        if (i == s.size() || s[i] != L'=') return false;
        ++i;
        skipBlanks();
        if (i == s.size() || (s[i] != L'\'' && s[i] != L'"')) return false;
        const wchar_t quote = s[i++];
        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside. Entities are not decoded.
        const std::size_t end = s.find(quote, i);
        if (end == std::wstring::npos) return false;
        bindings->emplace_back(CString(prefix).ToUtf8(), CString(s.substr(i, end - i)).ToUtf8());
        i = end + 1;
    }
}

namespace NNode {

IXMLDOMNodeListPtr Select(xmlNodePtr context, const CString& xpath) {
    CDocument* doc = DocumentOf(context);
    CErrorCapture capture;
    xmlXPathContextPtr ctx = xmlXPathNewContext(context->doc ? context->doc : reinterpret_cast<xmlDocPtr>(context));
    if (!ctx) Throw(E_OUTOFMEMORY, CString());
    ctx->node = context;
    // XPath 1.0 has no default namespace: an unprefixed name matches only elements in no
    // namespace, so the pair with an empty prefix is left out.
    for (const auto& [prefix, uri] : doc->SelectionNamespaces())
        if (!prefix.empty()) xmlXPathRegisterNs(ctx, X(prefix), X(uri));
    const std::string expression = Utf8(xpath);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expression), ctx);
    xmlXPathFreeContext(ctx);
    if (!result) {
        CString reason = capture.Summary();
        Throw(E_FAIL, L"Invalid XPath expression " + xpath + (reason.IsEmpty() ? CString() : L": " + reason));
    }
    // Expressions such as count(//a) evaluate to a number, string or boolean and are refused here.
    if (result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        Throw(E_FAIL, L"Expression does not return a DOM node: " + xpath);
    }
    std::vector<IXMLDOMNodePtr> nodes;
    // An empty match may come back as a null set; the caller then gets an empty list, not an
    // error.
    if (xmlNodeSetPtr set = result->nodesetval) {
        nodes.reserve(static_cast<std::size_t>(set->nodeNr));
        for (int k = 0; k < set->nodeNr; ++k)
            if (IXMLDOMNodePtr n = Wrap(set->nodeTab[k])) nodes.push_back(n);
    }
    // Frees the set and its node array, so the nodes have to be wrapped first.
    xmlXPathFreeObject(result);
    return IXMLDOMNodeListPtr(new CNodeList(std::move(nodes)));
}

} // namespace NNode

} // namespace NXmlImpl
