// The XML DOM stand-in as the platform library offers it: documents and
// schema collections come from the XML module over libxml2 and libxslt
// (libLvPlatformXml.so), loaded when a process first makes one; COM errors
// with descriptions are made here, as code without XML throws them too.
#include "platform/comauto.h"
#include "platform/htmltext.h"
#include "platform/platformmodule.h"
#include "platform/xmldom.h"

#include <atomic>

namespace NPlat {
namespace {

// Error information carrying a fixed description.
class CDescribedError : public IErrorInfo {
public:
    explicit CDescribedError(CString description) : m_description(std::move(description)) {}
    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override {
        const unsigned long left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetDescription(CString* description) override {
        *description = m_description;
        return S_OK;
    }
    HRESULT GetSource(CString* source) override {
        *source = L"msxml";
        return S_OK;
    }

private:
    std::atomic<unsigned long> m_refs{1};
    CString m_description;
};

void* Entry(const char* name) { return PlatformModuleEntry("libLvPlatformXml.so", name); }

} // namespace

// Without the module the document class is not there, as when the parser
// is not installed.
HRESULT CreateDOMDocument(bool freeThreaded, IXMLDOMDocument2Ptr* document) {
    using Fn = HRESULT (*)(bool, IXMLDOMDocument2Ptr*);
    static const auto fn = reinterpret_cast<Fn>(Entry("LvCreateDOMDocument"));
    return fn ? fn(freeThreaded, document) : REGDB_E_CLASSNOTREG;
}

HRESULT CreateSchemaCollection(IXMLDOMSchemaCollectionPtr* collection) {
    using Fn = HRESULT (*)(IXMLDOMSchemaCollectionPtr*);
    static const auto fn = reinterpret_cast<Fn>(Entry("LvCreateSchemaCollection"));
    return fn ? fn(collection) : REGDB_E_CLASSNOTREG;
}

bool HtmlBodyText(const std::string& html, std::string* text) {
    using Fn = bool (*)(const std::string&, std::string*);
    static const auto fn = reinterpret_cast<Fn>(Entry("LvHtmlBodyText"));
    return fn && fn(html, text);
}

void ThrowComError(HRESULT hr, const CString& description) {
    throw _com_error(hr, description.IsEmpty() ? nullptr : new CDescribedError(description));
}

} // namespace NPlat
