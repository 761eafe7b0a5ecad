/*
 * Drives one word-processor document through its form fields: study values and report sections go
 * in, the report text comes out. AttachDocument must succeed first, since the other methods reach
 * the fields through the finder it sets up. SetText splits the text by the phrases of the
 * profile's field lines and gives the caller a baseline, which HasTextChanged later compares with
 * the fields. Form protection is lifted for macros and long sections and put back afterwards.
 * Writer errors are mostly caught here, logged and turned into false, and the long loops that
 * write fields stop early at a shutdown.
 */
#include "reports/editors/wordcommander.h"

#include "basecraft/eventlog.h"
#include "basecraft/lockswait.h"
#include "basecraft/strutil.h"
#include "platform/writer.h"
#include "reports/editors/wordfieldfinder.h"
#include "reports/editors/worddocuments.h"
#include "reports/editors/wordreporttext.h"
#include "reports/settings/reportsettingprofile.h"
#include "tagwidgets/taghandler.h"

namespace {

// Word-processor form fields take this many characters through their
// result; longer sections go through the field's range.
constexpr int kFieldResultLimit = 255;

void LogWordError(int id, const NGEventLog::CMessage& message) { NGEventLog::Log(NGEventLog::Error, id, message); }
void LogWordWarning(int id, const NGEventLog::CMessage& message) { NGEventLog::Log(NGEventLog::Warning, id, message); }
CString WriterReason(const NPlat::CWriterError& error) { return CString::FromUtf8(error.what()); }

// Turns a missing document into a writer error, so that callers handle it in the same catch block
// as a failing document.
NPlat::IWriterDocument& WriterDocument(const std::shared_ptr<NPlat::IWriterDocument>& document) {
    if (!document) throw NPlat::CWriterError(L"Invalid pointer");
    return *document;
}

void WordCrToLf(CString* text) { text->Replace(L'\r', L'\n'); }
void DropTrailingWordLineFeeds(CString* text) {
    while (text->Right(1) == L"\n") *text = text->Left(text->GetLength() - 1);
}

} // namespace

CWordCommander::CWordCommander(const CReportSettingProfile* profile) : CDocCommander(profile) {}

CWordCommander::~CWordCommander() {
    // The finder goes first because it holds cached fields of the document and its own share in
    // it.
    m_finder.reset();
    m_document.reset();
}

bool CWordCommander::Attach(CWnd* browser) {
    if (!browser) return false;
    // A window that shows another kind of page has no document: the
    // finder's set-up then fails, as for any document it cannot address.
    return AttachDocument(NWordDocuments::Find(browser));
}

bool CWordCommander::AttachDocument(std::shared_ptr<NPlat::IWriterDocument> document) {
    m_document = std::move(document);
    // A finder caches the fields of a single document, so each newly attached document needs a new
    // one.
    m_finder = std::make_unique<CFindFormField>(m_document);
    return m_finder->Init();
}

void CWordCommander::ProtectForForms() {
    if (!WriterDocument(m_document).IsFormProtected()) m_document->SetFormProtected(true);
}

bool CWordCommander::RunScript(CString macro) {
    try {
        NPlat::IWriterDocument& document = WriterDocument(m_document);
        // The macro runs with protection lifted, and this method does not put it back. SetTags and
        // SetText do so through ProtectForForms; any new caller has to do the same.
        if (document.IsFormProtected()) document.SetFormProtected(false);
        document.RunMacro(macro);
        return true;
    } catch (const NPlat::CWriterError& error) {
        LogWordError(31814, NGEventLog::CMessage(L"%1: Word 8.0 Run Script command caused error: %2") << macro
                                                                                                  << WriterReason(error));
    } catch (...) {
        LogWordError(31815, NGEventLog::CMessage(L"%1: Word 8.0 Run Script command caused unknown error") << macro);
    }
    return false;
}

bool CWordCommander::SetTags(const CDDicomIOD* iod, const NDcm::CSet* tagSet, const RG<CString>* script) {
    const CString macro = m_profile ? m_profile->GetWordStartupScript() : CString();
    if (macro.IsEmpty()) return SetTagsOnce(iod, tagSet, script);
    // A failed first pass, which includes one cut short by a shutdown, keeps the macro from
    // running.
    if (!SetTagsOnce(iod, tagSet, script)) return false;
    // A moment for the document to settle before its macro runs; a
    // shutdown cuts it short.
    VestralSleep(100);
    const bool ran = RunScript(macro);
    // The second pass runs even when the macro failed: it protects the document again and writes
    // the values over whatever the macro left in the fields. Success needs both.
    const bool second = SetTagsOnce(iod, tagSet, script);
    return second && ran;
}

bool CWordCommander::SetTagsOnce(const CDDicomIOD* iod, const NDcm::CSet* tagSet, const RG<CString>* lines) {
    int index = -1;
    CString line;
    try {
        ProtectForForms();
        NVevavAzo::CTagHandler handler(true);
        if (tagSet) handler.AddSet(*tagSet);
        if (iod) handler.AddIOD(iod);
        // Without lines the pass only protects the document and succeeds.
        const int count = lines ? lines->GetSize() : 0;
        for (index = 0; index < count; ++index) {
            line = (*lines)[index];
            const CString tag = ReportFieldName(line);
            // The handler replaces the tag between the @ signs by its value. The line "00100010
            // PatName" asks for "@00100010@" and writes the answer to the field PatName.
            const CString value = handler.Format(L"@" + tag + L"@");
            // Tags are written as eight hexadecimal digits: the field name
            // starts right after them.
            CString name = line.GetLength() > 8 ? line.Mid(8) : CString();
            name.Trim();
            // A line with a tag alone addresses a field named after it: "00100010" gives
            // "_00100010_".
            if (name.IsEmpty()) name.Format(L"_%s_", line.Left(8).GetString());
            std::shared_ptr<NPlat::IWriterField> field;
            // A field the document lacks costs a warning only; the remaining lines are still
            // written and the pass can succeed.
            if (m_finder && m_finder->Find(&field, name))
                field->SetResult(value);
            else
                LogWordWarning(31798, NGEventLog::CMessage(L"%1: Word Commander: Could not find tag") << name);
            // Checked after each field, as every write is a call into the word processor that may
            // take time.
            if (VestralIsTerminateEventSignaled()) {
                LogWordWarning(31799, NGEventLog::CMessage(L"Word SetTags was exited early"));
                return false;
            }
        }
        return true;
    } catch (const NPlat::CWriterError& error) {
        if (index < 0)
            LogWordError(31800, NGEventLog::CMessage(L"Line %1: Word 8.0 Set Tags command caused general com error: %2")
                                << (index + 1) << WriterReason(error));
        else
            LogWordError(31801, NGEventLog::CMessage(L"Line %1 (%2): Word 8.0 Set Tags command caused com error: %3")
                                << (index + 1) << line << WriterReason(error));
    } catch (...) {
        if (index < 0)
            LogWordError(31802, NGEventLog::CMessage(L"Word 8.0 Set Tags command caused general error"));
        else
            LogWordError(31803, NGEventLog::CMessage(L"Line %1 (%2): Word 8.0 Set Tags command caused unknown com error")
                                << (index + 1) << line);
    }
    return false;
}

bool CWordCommander::SetReadOnly(bool readOnly, CString) {
    const RG<CString>& lines = m_profile->GetWordReportFieldNames();
    if (lines.GetSize() == 0) {
        LogWordError(31804, NGEventLog::CMessage(L"Could not set the Word document to read only, as there was not report "
                                             L"field name defined"));
        return false;
    }
    bool ok = true;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CString name = ReportFieldName(lines[i]);
        try {
            std::shared_ptr<NPlat::IWriterField> field;
            // A field that is not found does not change the result, though the finder logs it.
            // Only an error while locking makes the result false, and the loop goes on so that the
            // other fields still get their state.
            if (m_finder && m_finder->Find(&field, name)) field->SetEnabled(!readOnly);
        } catch (const NPlat::CWriterError& error) {
            LogWordError(31805, NGEventLog::CMessage(L"Field %1: Word 8.0 Set Read Only command caused error: %2")
                                << name << WriterReason(error));
            ok = false;
        } catch (...) {
            LogWordError(31806,
                     NGEventLog::CMessage(L"Field %1: Word 8.0 Set Read Only command caused unknown error") << name);
            ok = false;
        }
    }
    return ok;
}

// Word documents never hold the user back, whatever script the profile has.
bool CWordCommander::GetIsReadyToLeave(CString) { return true; }

bool CWordCommander::Print(CString printerName) {
    try {
        WriterDocument(m_document).Print(printerName);
        return true;
    } catch (...) {
        LogWordError(31808, NGEventLog::CMessage(L"Exception occurred while trying to print Word document"));
    }
    return false;
}

bool CWordCommander::SetFormFieldText(const std::shared_ptr<NPlat::IWriterField>& field, CString text,
                                      const CString& phrase) {
    // The document takes carriage returns as line breaks, and WordCrToLf turns them back on
    // reading. One character replaces one, so the length measured next holds for both forms.
    text.Replace(L'\n', L'\r');
    int length = text.GetLength();
    bool result = true;
    // A width of 0 counts as no limit.
    const int width = field->MaxLength();
    if (width != 0 && width < length) {
        LogWordError(31785, NGEventLog::CMessage(L"Showing report in Word: TextPhrase with tag '%1' is longer than the "
                                             L"FormField width (length: %2, width: %3), the text has been truncated.")
                            << phrase << length << width);
        // The three dots count towards the width: 14 characters for a width of 10 become the first
        // 7 and "...". A width of 3 or less has no room for text beside the dots, so the field is
        // emptied. Either way the field is written and the result is false.
        if (width > 3) {
            text = text.Left(width - 3) + L"...";
            length = width;
        } else {
            text.Empty();
            length = 0;
        }
        result = false;
    }
    // Measured after the shortening: 255 characters still go through the result, 256 go through
    // the range. Writing the range needs the protection off, and it is switched on again for the
    // sections that follow.
    if (length > kFieldResultLimit) {
        NPlat::IWriterDocument& document = WriterDocument(m_document);
        document.SetFormProtected(false);
        field->SetRangeText(text);
        document.SetFormProtected(true);
    } else {
        field->SetResult(text);
    }
    return result;
}

bool CWordCommander::SetText(CString text, CString* baseline) {
    const RG<CString>& lines = m_profile->GetWordReportFieldNames();
    if (lines.GetSize() == 0) {
        LogWordError(31783, NGEventLog::CMessage(
                            L"Could not set text in Word document, as there was no report field name defined"));
        return false;
    }
    // Leaves line feeds as the only line ends, which the phrase search in SplitReportText relies
    // on to recognise a phrase on a line of its own.
    NGStrUtil::RemoveCRs(&text);
    bool result = true;
    try {
        ProtectForForms();
        // The entries come in the order in which their phrases stand in the text, not in the order
        // of the profile.
        const std::vector<CWordReportField> entries = SplitReportText(lines, text);
        if (VestralIsTerminateEventSignaled()) {
            LogWordWarning(31787, NGEventLog::CMessage(L"Word SetText was exited early"));
            return false;
        }
        for (const CWordReportField& entry : entries) {
            std::shared_ptr<NPlat::IWriterField> field;
            // A missing field or a shortened section makes the result false but does not stop the
            // loop, so as much of the report as possible is shown.
            if (!m_finder || !m_finder->Find(&field, entry.name)) {
                LogWordError(31788, NGEventLog::CMessage(L"%1: Word 8.0 Set Text command failed.") << entry.name);
                result = false;
            } else if (!SetFormFieldText(field, entry.text, entry.phrase)) {
                result = false;
            }
            if (VestralIsTerminateEventSignaled()) {
                LogWordWarning(31790, NGEventLog::CMessage(L"Word SetText was exited early"));
                return false;
            }
        }
        CString joined;
        // The baseline is joined in the order of the profile, because HasTextChanged reads the
        // fields in that order. With lines A and B and a text that has B before A, the entries are
        // B, A but the baseline is A's text followed by B's.
        for (int i = 0; i < lines.GetSize(); ++i) {
            const CString name = ReportFieldName(lines[i]);
            for (const CWordReportField& entry : entries) {
                if (entry.name == name) {
                    joined += entry.text;
                    break;
                }
            }
        }
        // Read back, the fields lose their trailing line feeds: the
        // baseline does too, so that an untouched report is unchanged.
        DropTrailingWordLineFeeds(&joined);
        *baseline = joined;
    } catch (const NPlat::CWriterError& error) {
        LogWordError(31791, NGEventLog::CMessage(L"Word 8.0 Set Text command caused error: %1") << WriterReason(error));
        result = false;
    } catch (...) {
        LogWordError(31792, NGEventLog::CMessage(L"Word 8.0 Set Text command caused unknown error."));
        result = false;
    }
    // A shutdown noticed here skips the finish macro and gives false, even if every section was
    // written.
    if (VestralIsTerminateEventSignaled()) {
        LogWordWarning(31793, NGEventLog::CMessage(L"Word SetText was exited early"));
        return false;
    }
    const CString finish = m_profile->GetWordFinishScript();
    // The finish macro runs only on a completely written report, and its outcome then becomes the
    // result.
    if (result && !finish.IsEmpty()) {
        result = RunScript(finish);
        // The macro runs unprotected; the report is not left open to edits
        // outside its fields.
        try {
            ProtectForForms();
        } catch (const NPlat::CWriterError& error) {
            LogWordError(31791, NGEventLog::CMessage(L"Word 8.0 Set Text command caused error: %1") << WriterReason(error));
            result = false;
        }
    }
    // What the user changes from now on is the report's change.
    if (result) {
        try {
            // The sections and the macro have changed the document themselves. HasTextChanged
            // looks at the modified flag first, so leaving it set would report an untouched report
            // as changed.
            m_document->SetUnmodified();
        } catch (const NPlat::CWriterError& error) {
            LogWordError(31791, NGEventLog::CMessage(L"Word 8.0 Set Text command caused error: %1") << WriterReason(error));
            result = false;
        }
    }
    return result;
}

bool CWordCommander::GetText(CString* text) {
    const RG<CString>& lines = m_profile->GetWordReportFieldNames();
    if (lines.GetSize() == 0) {
        LogWordError(31794, NGEventLog::CMessage(
                            L"Could not set text in Word document, as there was not report field name defined"));
        return false;
    }
    // Each section is appended as phrase, line feed, text, line feed, the form that
    // SplitReportText takes apart again. Text already in the caller's string is kept in front.
    for (const CWordReportField& entry : ParseReportFieldNames(lines)) {
        std::shared_ptr<NPlat::IWriterField> field;
        if (!m_finder || !m_finder->Find(&field, entry.name)) continue;
        CString result;
        try {
            result = field->Result();
        } catch (const NPlat::CWriterError& error) {
            LogWordError(31795, NGEventLog::CMessage(L"%1: Word 8.0 Get Text command caused error: %2") << entry.name
                                                                                                   << WriterReason(error));
            // Sections read before the error remain in the caller's string, so its content counts
            // only when the result is true.
            return false;
        } catch (...) {
            LogWordError(31796, NGEventLog::CMessage(L"%1: Word 8.0 Get Text command caused unknown error") << entry.name);
            return false;
        }
        // An empty field leaves out its phrase too, so no bare heading appears in the report.
        if (result.IsEmpty()) continue;
        WordCrToLf(&result);
        *text += entry.phrase + L"\n" + result + L"\n";
    }
    DropTrailingWordLineFeeds(text);
    return true;
}

bool CWordCommander::HasTextChanged(CString baseline) {
    const RG<CString>& lines = m_profile->GetWordReportFieldNames();
    if (lines.GetSize() == 0) {
        LogWordError(31809, NGEventLog::CMessage(
                            L"Has text changed in Word document failed, as there was no report field name defined"));
        return false;
    }
    // Typed anywhere in the document, as the word processor tells: also
    // outside the report fields, whose text alone is kept.
    try {
        // A set flag settles the question without reading any field. Without a document, or with
        // the flag clear, the fields are compared.
        if (m_document && m_document->IsModified()) return true;
    } catch (const NPlat::CWriterError& error) {
        LogWordError(31810, NGEventLog::CMessage(L"Field %1: Word 8.0 Has Text Changed command caused error: %2")
                            << L"(document)" << WriterReason(error));
        return false;
    }
    CString working;
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CString name = ReportFieldName(lines[i]);
        std::shared_ptr<NPlat::IWriterField> field;
        if (!m_finder || !m_finder->Find(&field, name)) continue;
        try {
            // Joined without phrases or separators, just as SetText builds the baseline; a change
            // to one of them must be made in the other.
            working += field->Result();
        } catch (const NPlat::CWriterError& error) {
            LogWordError(31810, NGEventLog::CMessage(L"Field %1: Word 8.0 Has Text Changed command caused error: %2")
                                << name << WriterReason(error));
            return false;
        } catch (...) {
            LogWordError(31811,
                     NGEventLog::CMessage(L"Field %1: Word 8.0 Has Text Changed command caused unknown error") << name);
            return false;
        }
    }
    WordCrToLf(&working);
    DropTrailingWordLineFeeds(&working);
    // Both sides now use line feeds and have none at the end, so only a difference in the text
    // itself counts.
    return working != baseline;
}
