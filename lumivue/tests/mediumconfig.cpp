// Writes the "registry.xml" of a viewer's medium, as the tool that burns
// such media does: the machine and class settings of the data root
// (LUMIVUE_ROOT) as the configuration document, with an empty user part
// and the medium's list as its one study list, signed with a key pair (a
// CryptoAPI private-key blob in base64).
//   lumivue_test_mediumconfig OUTPUT KEY-PAIR
// Exits 1 when the settings cannot be read or the file cannot be written.
#include "basecraft/gkey.h"
#include "basecraft/registry.h"
#include "basecraft/strutil.h"
#include "basecraft/xmlregistry.h"
#include "basecraft/xmlutil.h"
#include "lumivue/tests/signxml.h"
#include "platform/cstring.h"

#include <cstdio>
#include <fstream>

namespace {

// The list the viewer's start makes the medium the source of, known as the
// local study list, which the viewer's worklist pane shows.
const wchar_t kMediumList[] = L"1.2.999.31.4107.100.16.2197.3313.36321375269.20050523082934691";
const wchar_t kLocalStudyList[] = L"1.2.999.31.4107.3.2";
constexpr DWORD kStudiesOfOtherSources = 3;

// The document keeps key names in upper case and value names in lower case.
void FoldNames(IXMLDOMNode* node) {
    for (IXMLDOMNodePtr child = node->get_firstChild(); child; child = child->get_nextSibling()) {
        const CString kind = child->get_nodeName();
        if (kind != L"key" && kind != L"tag") continue;
        CString name = NGXml::GetAttribute(child, L"name", false);
        if (kind == L"key")
            name.MakeUpper();
        else
            name.MakeLower();
        NGXml::SetAttribute(child, L"name", name);
        FoldNames(child);
    }
}

IXMLDOMElementPtr AddKey(IXMLDOMNode* parent, const wchar_t* name) {
    IXMLDOMElementPtr key = parent->get_ownerDocument()->createElement(L"key");
    NGXml::SetAttribute(key, L"name", name);
    parent->appendChild(key);
    return key;
}

void AddTag(IXMLDOMNode* key, const wchar_t* name, DWORD type, const CString& text) {
    IXMLDOMElementPtr tag = key->get_ownerDocument()->createElement(L"tag");
    NGXml::SetAttribute(tag, L"name", name);
    NGXml::SetAttribute(tag, L"type", FormatString(L"%u", static_cast<unsigned int>(type)));
    tag->put_text(text);
    key->appendChild(tag);
}

bool Export(IXMLDOMDocument2Ptr document) {
    IXMLDOMElementPtr registry = document->get_documentElement();
    // Each root's element is named by its short name ("HKLM").
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        CGRegKey top;
        if (!top.Open(root, CString(), KEY_READ, false) || !NGXMLRegDoc::RegistryToXML(registry, top, true))
            return false;
    }
    // The user's settings start empty, as on a machine the viewer never ran on.
    AddKey(registry, L"HKCU");
    FoldNames(registry);
    // The default implementation's key below the layer key.
    IXMLDOMNodePtr lists = document->selectSingleNode(L"/registry/key[@name='HKLM']");
    RG<CString> steps;
    NGStrUtil::Split(&steps, CGKey::GetKeyVestralPrefix() + L"\\HIS_RIS\\Implementation\\Lumivue Default", L"\\");
    for (CString step : steps) {
        step.MakeUpper();
        if (lists && !step.IsEmpty()) lists = lists->selectSingleNode(L"key[@name='" + step + L"']");
    }
    if (!lists) return false;
    if (IXMLDOMNodePtr old = lists->selectSingleNode(L"key[@name='WORKLISTS']")) lists->removeChild(old);
    IXMLDOMElementPtr medium = AddKey(AddKey(lists, L"WORKLISTS"), CString(kMediumList));
    AddTag(medium, L"description", REG_SZ, L"Disc");
    AddTag(medium, L"listuid", REG_SZ, kLocalStudyList);
    AddTag(medium, L"type", REG_DWORD, NGXMLRegDoc::DwordToText(kStudiesOfOtherSources));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumivue_test_mediumconfig OUTPUT KEY-PAIR\n");
        return 2;
    }
    const CString output = CString::FromUtf8(argv[1]);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    try {
        {
            std::ofstream skeleton(argv[1]);
            skeleton << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry/>\n";
            if (!skeleton) return 1;
        }
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(output, false, false, false);
        if (!Export(document)) return 1;
        IXMLDOMElementPtr signature = document->createElement(L"signature");
        NGXml::SetAttribute(signature, L"code", CString());
        document->get_documentElement()->appendChild(signature);
        NGXml::SaveNode(output, document);
        return NLVTest::SignXmlFile(output, CString::FromUtf8(argv[2])) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}
