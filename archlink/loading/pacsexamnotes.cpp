// The exam notes of a PACS study: read from the descriptions that the study
// sources hand to CPacsStudyLoader, and the hook that shows them.
#include "archlink/loading/loadingutil.h"
#include "archlink/loading/pacsstudyloader.h"
#include "archlink/session/examnote.h"

#include <atomic>

using NExamNote::GetChildText;

namespace {

// Set once at start-up by the host that shows notes; not owned.
std::atomic<IExamNotesEventHandler*> g_examNotesHandler{nullptr};

} // namespace

// True only when at least one note was read. The three texts are filled in before that is known,
// so they may be set although the result is false. Without both descriptions nothing is touched,
// not even old entries in notes.
bool CPacsStudyLoader::GetExamNotesX(CString* patientName, CString* description, CString* studyDate,
                                     RGQ<CExamNote>* notes) const {
    if (!m_studyDescription || !m_examNoteDescription) return false;
    notes->RemoveAll();
    *patientName = GetChildText(m_studyDescription, L"//nexdata:study/nexdata:pnm");
    *description = GetChildText(m_studyDescription, L"//nexdata:study/nexdata:descr");
    *studyDate = GetChildText(m_studyDescription, L"//nexdata:study/dicom:set/dicom:el[@tag='00080020']");
    // The relative path takes only notes that are direct children of the description node.
    IXMLDOMNodeListPtr elements = m_examNoteDescription->selectNodes(L"dx:dxexamnote");
    for (long i = 0; elements && i < elements->get_length(); ++i) {
        auto note = std::make_unique<CExamNote>();
        note->ReadFrom(elements->get_item(i));
        notes->Add(std::move(note));
    }
    return !notes->IsEmpty();
}

// Only COM errors turn into false; other exceptions reach the caller. After an error notes may
// hold the entries read before it.
bool CPacsStudyLoader::GetExamNotes(CString* patientName, CString* description, CString* studyDate,
                                    RGQ<CExamNote>* notes) const {
    try {
        return GetExamNotesX(patientName, description, studyDate, notes);
    } catch (const _com_error& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12950,
                              NGEventLog::CMessage(L"COM error while formatting exam notes: %1")
                                  << NPacsLoading::ComErrorText(e));
        return false;
    }
}

bool CPacsStudyLoader::IsExamNoteDisplayNeeded() const {
    if (!m_studyDescription || !m_examNoteDescription) return false;
    // Once m_displayed is set, the answer is yes whatever status the notes have.
    if (m_displayed) return true;
    return static_cast<bool>(m_examNoteDescription->selectSingleNode(L"//dx:dxexamnote/dx:note_status[text()='1']"));
}

// The handler is not owned, so it has to outlive its registration; null switches the hook off.
void IExamNotesEventHandler::SetHandler(IExamNotesEventHandler* handler) { g_examNotesHandler.store(handler); }

void IExamNotesEventHandler::DisplayExamNotes(const CPacsStudyLoader* loader) {
    // The pointer is loaded once and then used, so a SetHandler(nullptr) between test and call
    // cannot turn it into null.
    if (IExamNotesEventHandler* handler = g_examNotesHandler.load()) handler->OnDisplayExamNotes(loader);
}

bool IExamNotesEventHandler::DisplayFetchStudies(const RGR<IRisStudy>& studies) {
    IExamNotesEventHandler* handler = g_examNotesHandler.load();
    // False means either that no handler is set or that the handler itself answered no.
    return handler && handler->OnDisplayFetchStudies(studies);
}
