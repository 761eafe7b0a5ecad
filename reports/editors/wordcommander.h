// CWordCommander: the document commander of word-processor report
// documents (control type 2), shown in LibreOffice Writer. It fills form
// fields with study values, writes the report text into the report fields
// at their phrases and reads it back, locks and unlocks the report fields,
// runs the document's Basic macros by name and prints. It never opens,
// saves or closes a document: it drives the one the editor's window shows.
#pragma once

#include "reports/editors/doccommander.h"

#include <memory>

class CFindFormField;
namespace NPlat {
class IWriterDocument;
class IWriterField;
} // namespace NPlat

class CWordCommander : public CDocCommander {
public:
    explicit CWordCommander(const CReportSettingProfile* profile);
    ~CWordCommander() override;

    bool Attach(CWnd* browser) override;
    // The same for a document at hand (tests, and editors that hold one).
    bool AttachDocument(std::shared_ptr<NPlat::IWriterDocument> document);
    // Writes the sections into their fields; baseline gets them joined.
    bool SetText(CString text, CString* baseline) override;
    // Appends each non-empty report field under its phrase.
    bool GetText(CString* text) override;
    // The tag lines (an eight-digit tag, optionally a blank and a field
    // name) in two passes around the profile's startup macro.
    bool SetTags(const CDDicomIOD* iod, const NDcm::CSet* tagSet, const RG<CString>* script) override;
    // Locks (or unlocks) every configured report field; the script is not used.
    bool SetReadOnly(bool readOnly, CString script) override;
    bool GetIsReadyToLeave(CString script) override;
    bool HasTextChanged(CString baseline) override;
    // On a CUPS queue, or into the PDF file a name ending in ".pdf" names.
    bool Print(CString printerName) override;

    bool RunScript(CString macro);
    bool SetTagsOnce(const CDDicomIOD* iod, const NDcm::CSet* tagSet, const RG<CString>* lines);
    // Writes one section; false when it had to be shortened to the field's maximum length.
    bool SetFormFieldText(const std::shared_ptr<NPlat::IWriterField>& field, CString text, const CString& phrase);

private:
    void ProtectForForms();

    std::shared_ptr<NPlat::IWriterDocument> m_document;
    std::unique_ptr<CFindFormField> m_finder;
};
