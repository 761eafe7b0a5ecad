#include "basecraft/xmlregistry.h"

#include "basecraft/crashhandler_guard.h"
#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "basecraft/xmlutil.h"

#include <climits>
#include <cwchar>

namespace {

void LogXmlRegistryError(int id, const NGEventLog::CMessage& message) {
    if (NGEventLog::IsBeingLogged(NGEventLog::Error)) NGEventLog::Log(NGEventLog::Error, id, message);
}

// Runs an operation of this file inside the crash handler's catch order;
// an exception is logged by the handler and then as the operation's event.
template <class F>
bool Guarded(int id, const wchar_t* message, F&& work) {
    bool result = false;
    if (NGCrashHandler::RunGuarded([&] { result = work(); })) return result;
    LogXmlRegistryError(id, NGEventLog::CMessage(message));
    return false;
}

bool ImportContent(IXMLDOMNode* node, CGRegKey& key, bool recursive);

// One "key" element below a parent key (closed: the element names a full path).
bool ImportKeyElement(const CGRegKey& parent, IXMLDOMElement* element, bool recursive) {
    const CString name = NGXml::GetAttribute(element, L"name", false);
    CGRegKey key;
    if (parent.IsOpen())
        key.Open(parent, name, KEY_ALL_ACCESS, true);
    else
        key.Open(name, KEY_ALL_ACCESS, false);
    if (key.IsOpen()) return ImportContent(element, key, recursive);
    LogXmlRegistryError(10663, NGEventLog::CMessage(L"%1: failed to open registry subkey: %2")
                                   << parent.GetName(false) << name);
    return false;
}

bool ImportContent(IXMLDOMNode* node, CGRegKey& key, bool recursive) {
    if (!node) throw _com_error(E_POINTER);
    IXMLDOMNodeListPtr tags = node->selectNodes(L"./tag");
    for (IXMLDOMNodePtr tag = tags->nextNode(); tag; tag = tags->nextNode())
        NGXMLRegDoc::SetRegValueFromNode(&key, IXMLDOMElementPtr(tag));
    if (!recursive) return true;
    IXMLDOMNodeListPtr keys = node->selectNodes(L"./key");
    for (IXMLDOMNodePtr sub = keys->nextNode(); sub; sub = keys->nextNode())
        if (!ImportKeyElement(key, IXMLDOMElementPtr(sub), recursive)) return false;
    return true;
}

IXMLDOMElementPtr NewElement(IXMLDOMNode* near, const wchar_t* name) {
    if (!near) throw _com_error(E_POINTER);
    return near->get_ownerDocument()->createElement(name);
}

// The key's element with its values and sub-keys, below parent.
bool WriteKey(IXMLDOMElement* parent, const CGRegKey& key, bool recursive) {
    IXMLDOMElementPtr element = NewElement(parent, L"key");
    NGXml::SetAttribute(element, L"name", key.GetName(true));
    parent->appendChild(element);

    RG<CString> values;
    if (key.EnumValues(&values)) {
        IXMLDOMDocumentPtr document = parent->get_ownerDocument();
        for (const CString& name : values) {
            DWORD type = REG_NONE;
            key.GetType(&type, name);
            IXMLDOMElementPtr tag = document->createElement(L"tag");
            NGXml::SetAttribute(tag, L"name", name);
            NGXml::SetAttribute(tag, L"type", FormatString(L"%u", type));
            switch (type) {
            case REG_SZ: {
                CString text;
                key.GetValue(&text, name);
                tag->put_text(text);
                break;
            }
            case REG_BINARY: {
                RG<BYTE> bytes;
                DWORD actual = REG_NONE;
                key.GetValue(&bytes, &actual, name);
                tag->put_text(NGXMLRegDoc::BinaryToText(bytes));
                break;
            }
            case REG_DWORD: {
                DWORD number = 0;
                key.GetValue(&number, name);
                tag->put_text(NGXMLRegDoc::DwordToText(number));
                break;
            }
            case REG_MULTI_SZ: {
                RG<CString> lines;
                key.GetValue(&lines, name);
                for (const CString& line : lines) {
                    IXMLDOMElementPtr lineElement = document->createElement(L"line");
                    IXMLDOMNodePtr cdata = document->createNode(NODE_CDATA_SECTION, CString(), CString());
                    cdata->put_text(line);
                    lineElement->appendChild(cdata);
                    tag->appendChild(lineElement);
                }
                break;
            }
            default: break;
            }
            element->appendChild(tag);
        }
    }

    RG<CString> subKeys;
    if (key.EnumKeys(&subKeys)) {
        for (const CString& name : subKeys) {
            if (!recursive) {
                IXMLDOMElementPtr empty = NewElement(element, L"key");
                NGXml::SetAttribute(empty, L"name", name);
                element->appendChild(empty);
                continue;
            }
            CGRegKey sub;
            if (!sub.Open(key, name, KEY_READ, false)) {
                LogXmlRegistryError(10664, NGEventLog::CMessage(L"Could not open registry key: %1 with subkey: %2")
                                               << key.GetName(false) << name);
                return false;
            }
            if (!WriteKey(element, sub, true)) return false;
        }
    }
    return true;
}

} // namespace

namespace NGXMLRegDoc {

CString BinaryToText(const RG<BYTE>& bytes) {
    CString text;
    for (BYTE b : bytes) text.AppendFormat(L"%02x ", static_cast<unsigned>(b));
    return text;
}

void TextToBinary(const CString& text, RG<BYTE>* bytes) {
    bytes->RemoveAll();
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, text, L" ");
    for (const CString& piece : pieces)
        if (!piece.IsEmpty()) bytes->Add(static_cast<BYTE>(std::wcstoul(piece.GetString(), nullptr, 16) & 0xFF));
}

CString DwordToText(DWORD value) { return FormatString(L"%08x", value); }

DWORD TextToDword(const CString& text) {
    const unsigned long long v = std::wcstoull(text.GetString(), nullptr, 16);
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v);
}

int TextToType(const CString& text) {
    const long v = std::wcstol(text.GetString(), nullptr, 10);
    return v < INT_MIN || v > INT_MAX ? 0 : static_cast<int>(v);
}

bool RegistryToXML(IXMLDOMElement* parent, const CGRegKey& key, bool recursive) {
    return Guarded(10667, L"caught exception while performing registry to XML", [&] {
        RG<CString> path;
        NGStrUtil::Split(&path, key.GetName(false), L"\\");
        IXMLDOMElementPtr current(parent);
        for (int i = 0; i + 1 < path.GetSize(); ++i) {
            IXMLDOMElementPtr ancestor = NewElement(current, L"key");
            NGXml::SetAttribute(ancestor, L"name", path[i]);
            current->appendChild(ancestor);
            current = ancestor;
        }
        return WriteKey(current, key, recursive);
    });
}

bool XMLToRegistry(IXMLDOMElement* keyElement) {
    return Guarded(10665, L"caught exception while performing XML to registry", [&] {
        const CGRegKey closed;
        return ImportKeyElement(closed, keyElement, true);
    });
}

bool XMLToRegistry(IXMLDOMNode* node, CString keyPath, bool recursive) {
    return Guarded(10666, L"caught exception while performing XML to registry", [&] {
        CGRegKey key;
        if (!key.Open(keyPath, KEY_ALL_ACCESS, true)) {
            // Writing into a key that is not there would lose every value quietly.
            LogXmlRegistryError(10663, NGEventLog::CMessage(L"%1: failed to open registry subkey: %2")
                                           << CString() << keyPath);
            return false;
        }
        return ImportContent(node, key, recursive);
    });
}

bool XMLToRegistry(IXMLDOMNode* node, CGRegKey key, CString /*text*/, bool recursive) {
    return Guarded(13365, L"caught exception while performing XML to registry",
                   [&] { return ImportContent(node, key, recursive); });
}

void SetRegValueFromNode(CGRegKey* key, IXMLDOMElement* tag) {
    if (!key || !tag) return;
    const int type = TextToType(NGXml::GetAttribute(tag, L"type", false));
    const CString name = NGXml::GetAttribute(tag, L"name", false);
    switch (type) {
    case REG_MULTI_SZ: {
        RG<CString> lines;
        IXMLDOMNodeListPtr list = tag->selectNodes(L"./line");
        for (IXMLDOMNodePtr line = list->nextNode(); line; line = list->nextNode()) lines.Add(line->get_text());
        key->SetValue(name, lines);
        break;
    }
    case REG_SZ: key->SetValue(name, tag->get_text()); break;
    case REG_BINARY: {
        RG<BYTE> bytes;
        TextToBinary(tag->get_text(), &bytes);
        key->SetValue(name, bytes, REG_BINARY);
        break;
    }
    case REG_DWORD: key->SetValue(name, TextToDword(tag->get_text())); break;
    default: break;
    }
}

} // namespace NGXMLRegDoc
