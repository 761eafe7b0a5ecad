// XSLT for the DOM stand-in: transformNodeToObject over libxslt. The result
// is serialised as its xsl:output asks (indentation, CDATA sections) and
// read into the output document, so that the output shows that form.
#include "platform/xmlimpl.h"

#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace NXmlImpl {

namespace {

// A tree of its own holding a copy of the node (a whole document, or the
// node as the top of a new one).
xmlDocPtr CopyAsDocument(xmlNodePtr node) {
    CDocLock lock(DocumentOf(node));
    xmlDocPtr copy = nullptr;
    if (node->type == XML_DOCUMENT_NODE) {
        copy = xmlCopyDoc(reinterpret_cast<xmlDocPtr>(node), 1);
    } else {
        copy = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (copy) {
            xmlNodePtr top = xmlDocCopyNode(node, copy, 1);
            if (!top) {
                xmlFreeDoc(copy);
                copy = nullptr;
            } else {
                xmlAddChild(reinterpret_cast<xmlNodePtr>(copy), top);
            }
        }
    }
    if (!copy) Throw(E_OUTOFMEMORY, CString());
    ClearMarks(reinterpret_cast<xmlNodePtr>(copy));
    return copy;
}

struct CStyleDeleter {
    void operator()(xsltStylesheetPtr s) const { xsltFreeStylesheet(s); }
};
struct CDocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using CStylePtr = std::unique_ptr<xsltStylesheet, CStyleDeleter>;
using CDocPtr = std::unique_ptr<xmlDoc, CDocDeleter>;

} // namespace

namespace NNode {

void Transform(xmlNodePtr source, IXMLDOMNode* stylesheet, IXMLDOMDocument* output) {
    if (!stylesheet || !output) Throw(E_INVALIDARG, L"A transform needs a stylesheet and an output document.");
    auto* out = dynamic_cast<CDocument*>(output);
    if (!out) Throw(E_INVALIDARG, L"The output is not a document of this implementation.");
    xmlNodePtr styleNode = Unwrap(stylesheet);

    CErrorCapture capture;
    CDocPtr sourceDoc(CopyAsDocument(source));
    xmlDocPtr styleDoc = CopyAsDocument(styleNode);
    CStylePtr style;
    {
        CAllowExternal allow(true); // xsl:include and xsl:import of local files
        style.reset(xsltParseStylesheetDoc(styleDoc));
    }
    if (!style) {
        xmlFreeDoc(styleDoc);
        Throw(E_FAIL, L"The stylesheet is not valid: " + capture.Summary());
    }
    if (style->errors > 0) Throw(E_FAIL, L"The stylesheet is not valid: " + capture.Summary());

    xsltTransformContextPtr context = xsltNewTransformContext(style.get(), sourceDoc.get());
    xsltSecurityPrefsPtr security = xsltNewSecurityPrefs();
    if (!context || !security) {
        if (context) xsltFreeTransformContext(context);
        if (security) xsltFreeSecurityPrefs(security);
        Throw(E_OUTOFMEMORY, CString());
    }
    // Transforms read local documents but write nothing and reach no network.
    xsltSetSecurityPrefs(security, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(security, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(security, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(security, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetCtxtSecurityPrefs(security, context);
    CDocPtr result;
    {
        CAllowExternal allow(true);
        result.reset(xsltApplyStylesheetUser(style.get(), sourceDoc.get(), nullptr, nullptr, nullptr, context));
    }
    const bool failed = context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED;
    xsltFreeTransformContext(context);
    xsltFreeSecurityPrefs(security);
    if (!result || failed) Throw(E_FAIL, L"The transformation failed: " + capture.Summary());

    xmlChar* text = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&text, &length, result.get(), style.get()) != 0)
        Throw(E_FAIL, L"cannot serialise the result");
    const std::string bytes(text ? reinterpret_cast<const char*>(text) : "",
                            text ? static_cast<std::size_t>(length) : 0);
    xmlFree(text);

    CDocLock lock(out);
    out->LoadBytes(bytes, CString(), nullptr, true);
}

} // namespace NNode

} // namespace NXmlImpl
