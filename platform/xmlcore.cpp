// libxml2 and libxslt set up for the DOM stand-in: one-time initialisation,
// error capture per thread and the guarded entity loader.
#include "platform/xmlimpl.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace NXmlImpl {

namespace {

thread_local CErrorCapture* t_capture = nullptr;
thread_local bool t_allowExternal = false;
xmlExternalEntityLoader g_defaultLoader = nullptr;

void StructuredError(void*, xmlErrorPtr error) {
    if (!t_capture || !error) return;
    CXmlError e;
    e.level = error->level;
    e.code = error->code;
    e.message = Text(reinterpret_cast<const xmlChar*>(error->message));
    e.file = Text(reinterpret_cast<const xmlChar*>(error->file));
    e.line = error->line;
    e.column = error->int2;
    if (error->node && e.line == 0) e.line = xmlGetLineNo(static_cast<xmlNodePtr>(error->node));
    t_capture->Add(std::move(e));
}

// Errors that libxml2 and libxslt report through their printf-style
// channel (XSLT compilation and transformation messages).
void GenericError(void*, const char* format, ...) {
    if (!t_capture) return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // One message may arrive in several pieces; join pieces of one line.
    CXmlError* last = t_capture->Last();
    if (last && last->code == -1 && !last->message.IsEmpty() && last->message[last->message.GetLength() - 1] != L'\n') {
        last->message += CString::FromUtf8(buffer);
        return;
    }
    CXmlError e;
    e.level = XML_ERR_ERROR;
    e.code = -1;
    e.message = CString::FromUtf8(buffer);
    t_capture->Add(std::move(e));
}

bool IsNetworkUrl(const char* url) {
    if (!url) return false;
    const std::string u(url);
    for (const char* scheme : {"http:", "https:", "ftp:"})
        if (u.compare(0, std::char_traits<char>::length(scheme), scheme) == 0) return true;
    return false;
}

xmlParserInputPtr GuardedLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    if (!t_allowExternal || IsNetworkUrl(url)) {
        if (t_capture) {
            CXmlError e;
            e.level = XML_ERR_ERROR;
            e.code = XML_IO_LOAD_ERROR;
            e.message = CString(L"external resource not loaded: ") + CString::FromUtf8(url ? url : "") + L"\n";
            t_capture->Add(std::move(e));
        }
        return nullptr;
    }
    return g_defaultLoader(url, id, ctxt);
}

} // namespace

void EnsureInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(GuardedLoader);
        xsltSetGenericErrorFunc(nullptr, GenericError);
    });
}

std::string Utf8(const CString& text) { return text.ToUtf8(); }

CString Text(const xmlChar* utf8) { return utf8 ? CString::FromUtf8(reinterpret_cast<const char*>(utf8)) : CString(); }

void Throw(HRESULT hr, const CString& description) { NPlat::ThrowComError(hr, description); }

CErrorCapture::CErrorCapture() : m_previous(t_capture) {
    EnsureInit();
    t_capture = this;
    // Both are per thread in libxml2.
    xmlSetStructuredErrorFunc(nullptr, StructuredError);
    xmlSetGenericErrorFunc(nullptr, GenericError);
}

CErrorCapture::~CErrorCapture() {
    t_capture = m_previous;
    if (!m_previous) {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }
}

const CXmlError* CErrorCapture::First() const {
    for (const auto& e : m_errors)
        if (e.level >= XML_ERR_ERROR) return &e;
    return m_errors.empty() ? nullptr : &m_errors.front();
}

CString CErrorCapture::Summary() const {
    CString text;
    for (const auto& e : m_errors) {
        if (e.level < XML_ERR_ERROR) continue;
        CString m = e.message;
        m.TrimRight();
        if (!text.IsEmpty()) text += L"; ";
        text += m;
    }
    return text;
}

CAllowExternal::CAllowExternal(bool allow) : m_previous(t_allowExternal) { t_allowExternal = allow; }
CAllowExternal::~CAllowExternal() { t_allowExternal = m_previous; }

} // namespace NXmlImpl
