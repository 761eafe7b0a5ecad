/*
 * Makes a displayable about page by copying a template and its companions into a work folder and
 * filling in the copy. Prepare copies the files and then calls Fill, which loads the page as XML,
 * finds its div elements by id, sets their texts, adds the logo and saves over the same file. The
 * template in the data folder is thus never written to.
 */
#include "toolsuite/dialogs/aboutpage.h"

#include "basecraft/eventlog.h"
#include "basecraft/fileutils.h"
#include "basecraft/xmlutil.h"
#include "platform/fileops.h"
#include "platform/xmldom.h"
#include "widgetry/msgstr.h"

namespace {

// XPath matches an unprefixed name only to elements without a namespace, so the queries need this
// prefix to find the page's XHTML divs.
constexpr const wchar_t* kXhtmlNamespace = L"xmlns:html='http://www.w3.org/1999/xhtml'";
constexpr const wchar_t* kLogo = L"CE-0459-logo.gif";

// Our paths are separated by "/"; a stored "\\" reads the same.
CString Join(const CString& folder, const wchar_t* name) { return NGFileUtils::GetNormalizedPath(folder) + L"/" + name; }

CString Message(unsigned int id) { return CUIMsgStr(id, 0).ToString(); }

void SetPageElementText(IXMLDOMDocument2* document, const CString& id, const CString& text) {
    // The ids are our own constants; the texts go in as text nodes, never as markup.
    IXMLDOMNodePtr node = document->selectSingleNode(L"//html:div[@id='" + id + L"']");
    // A page without this id simply goes without the text.
    if (node) node->put_text(text);
}

void AddCertificationLogo(IXMLDOMDocument2* document, const CString& folder) {
    IXMLDOMNodePtr node = document->selectSingleNode(L"//html:div[@id='idAdditionalInfo']");
    if (!node) {
        // A missing place for the logo is logged, and the rest of the page is still filled.
        NGEventLog::LogIf(NGEventLog::Error, NAboutPage::kLogInit,
                          NGEventLog::CMessage(L"Error initializing aboutbox: AdditionalInfo node was not found"));
        return;
    }
    IXMLDOMElementPtr cell = document->createElement(L"td");
    cell->setAttribute(L"align", L"right");
    node->appendChild(cell);
    IXMLDOMElementPtr image = document->createElement(L"img");
    // Points at the copy in the folder passed by Prepare, which is the one beside the page.
    image->setAttribute(L"src", Join(folder, kLogo));
    cell->appendChild(image);
}

bool CopyOver(const CString& source, const CString& target) {
    return NPlat::CopyRegularFile(source.ToUtf8(), target.ToUtf8(), false);
}

} // namespace

namespace NAboutPage {

// Returns the path of the page in the work folder, or an empty string when the page itself could
// not be copied. Failed copies of the style sheet or the logo do not stop it.
CString Prepare(const CString& dataFolder, const CString& workFolder, const SPageTexts& texts) {
    CopyOver(Join(dataFolder, L"about.css"), Join(workFolder, L"about.css"));
    // The box shows only what lies beside its page, so the logo goes there too.
    CopyOver(Join(dataFolder, kLogo), Join(workFolder, kLogo));
    const CString source = Join(dataFolder, L"about.html");
    const CString target = Join(workFolder, L"about.html");
    if (!CopyOver(source, target)) {
        NGEventLog::LogIf(NGEventLog::Error, kLogCopy,
                          [&]() -> NGEventLog::CMessage {
                              return NGEventLog::CMessage(L"Cannot copy file %1 to %2") << source << target;
                          });
        return CString();
    }
    // Comes after the copy, as Fill reads and rewrites the file at target.
    Fill(target, workFolder, texts);
    return target;
}

void Fill(const CString& path, const CString& logoFolder, const SPageTexts& texts) {
    // Validation off also leaves external entities and the document type unread.
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, false, true, true);
    // A page that cannot be loaded stays on disk as it was copied.
    if (!document) return;
    // Must precede the first query, since it binds the html prefix used in all of them.
    document->setProperty(L"SelectionNamespaces", kXhtmlNamespace);
    SetPageElementText(document, L"idCopyrightTitle", Message(30917));
    SetPageElementText(document, L"idCopyrightStatement", Message(30915));
    AddCertificationLogo(document, logoFolder);
    SetPageElementText(document, L"idDisclaimerTitle", Message(30918));
    SetPageElementText(document, L"idDisclaimer", Message(30916));
    SetPageElementText(document, L"idRestrictedSaleTitle", Message(30961));
    SetPageElementText(document, L"idRestrictedSale", Message(30960));
    SetPageElementText(document, L"idVersionsTitle", Message(30919));
    SetPageElementText(document, L"idOperatingSystemVersionTitle", Message(30920));
    // The versions and the product name come from the caller, while titles and legal texts are
    // loaded by message id.
    SetPageElementText(document, L"idOperatingSystemVersion", texts.operatingSystem);
    SetPageElementText(document, L"idWorkstationVersionTitle", Message(30921));
    SetPageElementText(document, L"idWorkstationVersion", texts.workstationVersion);
    SetPageElementText(document, L"idProduct", texts.product);
    // The changes exist only in memory until this point.
    document->save(path);
}

} // namespace NAboutPage
