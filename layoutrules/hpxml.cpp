#include "layoutrules/hpxml.h"

#include "basecraft/crashhandler.h"
#include "basecraft/gkey.h"
#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "layoutrules/hangingprotocol.h"
#include "widgetry/msgstr.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const wchar_t kXmlNL[] = L"\r\n";

// Content of a short element: the characters markup would misread.
CString EscapeShort(const CString& text) {
    CString escaped = text;
    escaped.Replace(L"&", L"&amp;");
    escaped.Replace(L"<", L"&lt;");
    escaped.Replace(L">", L"&gt;");
    return escaped;
}

// Every character as a decimal reference, so that line breaks and tabs
// survive any parser; a surrogate pair becomes the one character it codes.
CString EscapeText(const CString& text) {
    std::wstring out;
    const std::u16string units = text.ToUtf16();
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned long code = units[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        out += L"&#" + std::to_wstring(code) + L";";
    }
    return CString(out);
}

CString Element(const wchar_t* name, const CString& content) {
    return CString(L"<") + name + L">" + EscapeShort(content) + L"</" + name + L">";
}

CString LongElement(const wchar_t* name, const CString& content) {
    return CString(L"\t\t<") + name + L">" + kXmlNL + EscapeText(content) + kXmlNL + L"\t\t</" + name + L">" + kXmlNL;
}

CString Now() {
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    std::tm local{};
    if (const std::tm* t = std::localtime(&now)) local = *t;
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return CString::FromUtf8(text);
}

CString Document(const RG<CVHangingProtocol*>& protocols, const CString& module, const CCtlMonitorConfig& config) {
    CString xml = CString(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>") + kXmlNL;
    xml += CString(L"<HANGINGPROTOCOL_FILE>") + kXmlNL + L"<GENERAL_INFO>" + kXmlNL;
    xml += L"\t" + Element(L"Application", L"Lumivue") + kXmlNL;
    xml += L"\t" + Element(L"Version", CGKey::GetKeyAppVersion()) + kXmlNL;
    xml += L"\t" + Element(L"User", NGUserInfo::GetUserNameW()) + kXmlNL;
    xml += L"\t" + Element(L"DateTime", Now()) + kXmlNL;
    xml += CString(L"</GENERAL_INFO>") + kXmlNL;
    const CString configText = CString(std::to_wstring(config.m_rows)) + L"x" + std::to_wstring(config.m_columns);
    for (const CVHangingProtocol* hp : protocols) {
        xml += CString(L"\t<HANGINGPROTOCOL_ITEM>") + kXmlNL;
        xml += L"\t\t" + Element(L"Module", module) + kXmlNL;
        xml += L"\t\t" + Element(L"MonitorConfiguration", configText) + kXmlNL;
        xml += L"\t\t" + Element(L"DefaultOrAutomated", hp->IsDefault() ? L"Default" : L"Automated") + kXmlNL;
        xml += LongElement(L"LayoutDefinition", hp->GetLayoutDefinition(CString(), false));
        xml += LongElement(L"SelectionCriteria", hp->GetSelectionCriteria());
        xml += L"\t\t" + Element(L"EnabledOrDisabled", hp->IsEnabled() ? L"Enabled" : L"Disabled") + kXmlNL;
        xml += CString(L"\t</HANGINGPROTOCOL_ITEM>") + kXmlNL;
    }
    xml += CString(L"</HANGINGPROTOCOL_FILE>") + kXmlNL;
    return xml;
}

// Rows and columns as "RxC"; a number missing keeps its 1, no text gives 0 by 0.
CCtlMonitorConfig StringToMonitorConfig(const CString& text) {
    if (text.IsEmpty()) return CCtlMonitorConfig{0, 0};
    CCtlMonitorConfig config{1, 1};
    std::swscanf(text.GetString(), L"%dx%d", &config.m_rows, &config.m_columns);
    return config;
}

// The element's text with the line breaks the writer put around it taken off.
CString LongText(IXMLDOMNode* item, const wchar_t* name) {
    CString text = item->selectSingleNode(name)->get_text();
    NGStrUtil::InsertCRs(&text);
    if (text.Left(2) == kXmlNL) text = text.Mid(2);
    if (text.Right(4) == L"\r\n\t\t") text = text.Left(text.GetLength() - 4);
    return text;
}

class CHPLoader {
public:
    bool Load(IXMLDOMDocument* document, CString* messages) {
        try {
            IXMLDOMNodeListPtr items = document->selectNodes(L"HANGINGPROTOCOL_FILE/HANGINGPROTOCOL_ITEM");
            if (!items) {
                *messages = CUIMsgStr(19780, 1) << L"HANGINGPROTOCOL_ITEM";
                return false;
            }
            std::wstringstream rejected;
            bool ok = true;
            for (long i = 0; i < items->get_length(); ++i) {
                IXMLDOMNodePtr item = items->get_item(i);
                const CString layout = LongText(item, L"LayoutDefinition");
                const CString selection = LongText(item, L"SelectionCriteria");
                const bool enabled = item->selectSingleNode(L"EnabledOrDisabled")->get_text() == L"Enabled";
                const bool isDefault = item->selectSingleNode(L"DefaultOrAutomated")->get_text() == L"Default";
                const CCtlMonitorConfig config =
                    StringToMonitorConfig(item->selectSingleNode(L"MonitorConfiguration")->get_text());
                auto hp = std::make_unique<CVHangingProtocol>(layout, selection, config, isDefault, enabled);
                ok = Add(item->selectSingleNode(L"Module")->get_text(), std::move(hp), rejected) && ok;
            }
            *messages = CString(rejected.str());
            return ok;
        } catch (...) {
            NGException::DumpCatchAll(L"CHPLoader::Load()", L".\\hpxml", __LINE__);
            return false;
        }
    }

    bool Add(const CString& module, std::unique_ptr<CVHangingProtocol> hp, std::wostream& messages) {
        if (!hp->IsValid()) {
            messages << CUIMsgStr(19781, 0).ToString().GetString();
            return false;
        }
        m_protocols.Add(std::move(hp));
        m_modules.Add(module);
        return true;
    }

    void GetResults(RGQ<CVHangingProtocol>* protocols, RG<CString>* modules) {
        *protocols = std::move(m_protocols);
        modules->Copy(m_modules);
    }

private:
    RGQ<CVHangingProtocol> m_protocols;
    RG<CString> m_modules;
};

} // namespace

namespace NHPUtils {

bool SaveToXmlFile(const CString& fileName, const RG<CVHangingProtocol*>& protocols, const CString& module,
                   const CCtlMonitorConfig& config, CString* error) {
    if (fileName.IsEmpty()) {
        *error = CUIMsgStr(19782, 0);
        return false;
    }
    const std::string path = fileName.ToUtf8();
    const std::string part = path + ".part";
    const std::string bytes = Document(protocols, module, config).ToUtf8();
    bool written = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        written = out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
        out.close();
        written = written && !out.fail();
    }
    // The file appears only complete; a failure leaves any earlier one as it was.
    if (!written || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        *error = CUIMsgStr(19784, 1) << fileName;
        return false;
    }
    return true;
}

bool LoadFromXmlFile(const CString& fileName, RGQ<CVHangingProtocol>* protocols, RG<CString>* modules,
                     CString* error) {
    if (fileName.IsEmpty()) {
        *error = CUIMsgStr(19782, 0);
        return false;
    }
    IXMLDOMDocument2Ptr document;
    try {
        document = NGXml::CreateDocumentX(fileName, false, false, true);
    } catch (const _com_error&) {
        document = IXMLDOMDocument2Ptr();
    }
    if (!document) {
        *error = CUIMsgStr(19783, 1) << fileName;
        return false;
    }
    CHPLoader loader;
    if (!loader.Load(document, error)) return false;
    loader.GetResults(protocols, modules);
    return true;
}

} // namespace NHPUtils
