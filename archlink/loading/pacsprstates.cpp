// The presentation states and key notes that a PACS study description
// names, added to the study that CPacsStudyLoader builds: DICOM files on
// the archive (PSG groups, RPPS), the PACS's XML view state (FCE) turned
// into a presentation-state group, and inline (FCE) key notes.
#include "archlink/loading/loadingutil.h"
#include "archlink/loading/pacsstudyloader.h"
#include "modelcore/containedfile.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "pixelvane/imagecontext.h"
#include "pixelvane/pacsviewstate.h"
#include "pixelvane/psgroup.h"
#include "platform/comauto.h"
#include "platform/comvariant.h"
#include "tagstream/set.h"

namespace {

// The text is parsed by the variant conversion: "4096" gives 4096. Empty or non-numeric text fails
// it and throws, so no caller goes on with a made-up offset or size.
ULONGLONG UnsignedAttributeX(IXMLDOMElement* element, const wchar_t* name) {
    CString text;
    element->getAttribute(name, &text);
    CComVariant value(text.GetString());
    const HRESULT hr = value.ChangeType(VT_UI8);
    if (FAILED(hr)) NPlat::ThrowComError(hr, CString(L"attribute ") + name + L" is not a number: " + text);
    return value.ullVal;
}

// The contained-file path of the object an iodref names.
CString BuildIodrefPath(IXMLDOMNode* node) {
    IXMLDOMElementPtr iodref(node);
    const ULONGLONG offset = UnsignedAttributeX(iodref, L"dx:ofs");
    const ULONGLONG size = UnsignedAttributeX(iodref, L"dx:sz");
    CString cpt, cad;
    iodref->getAttribute(L"dx:cpt", &cpt);
    iodref->getAttribute(L"dx:cad", &cad);
    const CString name = iodref->get_text();
    // A name is always a plain file name: none leads elsewhere on the share.
    NPacsLoading::CheckFileNameX(name);
    // With "CIFS", ContainerFilePath builds the path; otherwise cad is itself the directory, so
    // cad "D:\a" and name "b.dcm" give "D:\a\b.dcm".
    const CString path = cpt == L"CIFS" ? NPacsLoading::ContainerFilePath(cad, name) : cad + L"\\" + name;
    // Offset and size become part of the path because the object can lie inside a larger file:
    // 4096 and 512 name the range of size 512 that starts at 4096.
    return CContainedFile::CreateContainedFilepath(path, offset, size);
}

// Reads the object at once, not lazily as for the study's images. It never returns null: a failed
// read throws, and the exception passes through LoadStudyX up to Load, so one unreadable
// presentation state or key note makes the whole study load return null.
std::unique_ptr<NDcm::CSet> LoadIodref(IXMLDOMNode* iodref) {
    const CString path = BuildIodrefPath(iodref);
    CDLoadIODFromFile loader(path, nullptr);
    loader.LoadPart10Info();
    std::unique_ptr<NDcm::CSet> set = loader.Load(nullptr);
    if (!set) throw CStudyLoaderException(L"Object could not be read: " + path);
    return set;
}

void AddPresentationStateFromIodref(IXMLDOMNode* iodref, CDStudy* study) {
    study->AddPresentationState(std::make_unique<CDPresentationState>(LoadIodref(iodref)));
}

// A label as a Content Label takes it (a code string): upper case, letters,
// digits, blanks and underscores, at most 16 characters.
CString ContentLabel(const CString& label) {
    // Upper-casing comes first, or the loop would turn lower-case letters into underscores.
    // "Chest-PA, left side view" becomes "CHEST_PA_ LEFT SIDE VIEW" and is then cut to "CHEST_PA_
    // LEFT S".
    CString text = label;
    text.MakeUpper();
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (!((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L' ' || c == L'_')) text.SetAt(i, L'_');
    }
    return text.Left(16);
}

// The images that the view state speaks of get a presentation state each.
void BuildFcePresentationStateGroup(CDStudy* study, IVContextLoader* loader, IXMLDOMNode* viewState) {
    ref_ptr<CVPresentationStateGroup> group(
        new CVPresentationStateGroup(loader->GetStudyUID(), ContentLabel(loader->GetLabel()), CString(), CString()));
    // The group gets a series of its own, with a newly generated UID, so loading the same study
    // again gives this series a different UID.
    group->SetSeriesInfo(CDContainerT<SeriesTraits>::GenerateInstanceUID(), study->GetNewSeriesNumber(), L"PACS PR");
    RGR<CVImageContext> contexts;
    for (int s = 0; s < study->GetSeriesCount(); ++s) {
        CDSeries* series = study->GetSeries(s);
        for (int i = 0; i < series->GetImageCount(); ++i) {
            CDImage* image = series->GetImage(i);
            // The XPath is made from the series and image UIDs, and an image counts when it finds
            // a node in the view state. The empty test comes first, so an empty expression never
            // reaches selectSingleNode.
            const CString xpath = CPacsViewStateLoader::SelectPresentationXPath(series->GetInstanceUID().ToString(),
                                                                                image->GetInstanceUID().ToString());
            if (xpath.IsEmpty() || !viewState->selectSingleNode(xpath)) continue;
            ref_ptr<CVImageContext> context(new CVImageContext(image, 0, static_cast<CVRenderContext*>(nullptr)));
            context->SetContextLoader(loader);
            contexts.Add(context.get());
        }
    }
    // A context that has just taken its state from the loader counts as
    // unchanged, and only changed ones would be saved: every one is.
    group->ForceSaveAllImageContexts(contexts, false);
    // Has to follow the forced save, which gives the group its states to write. With no matching
    // image the list is empty and both calls still run.
    group->WriteTo(study);
}

CString StudyUIDText(const CDStudy* study) { return study->GetInstanceUID().ToString(); }

} // namespace

// LoadStudyX calls this once the series are in place, because the FCE part walks the study's
// images. It ignores the result; an object that cannot be read reaches it as an exception.
bool CPacsStudyLoader::AddPresentationStatesX(CDStudy* study) {
    if (!m_studyDescription) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12948,
                              NGEventLog::CMessage(L"Internal error: cannot add presentation states"));
        return false;
    }
    // Each result has its own variable so that all three sources are tried: calls joined by ||
    // would stop at the first true. The leading // searches the whole document, not just below
    // m_studyDescription.
    const bool psg = AddDicomPresentationStates(
        m_studyDescription->selectNodes(L"//nexdata:prg[@prg-type='PSG']/nexdata:pr/nexdata:iodref"), study);
    const bool rpps = AddRPPSPresentationState(
        m_studyDescription->selectSingleNode(L"//nexdata:prg[@prg-type='RPPS']/nexdata:pr/nexdata:iodref"), study);
    const bool fce =
        AddFCEPresentationState(m_studyDescription->selectSingleNode(L"//nexdata:prg[@prg-type='FCE']"), study);
    return psg || rpps || fce;
}

// Only a null list gives false; a list of length zero skips the loop and gives true.
bool CPacsStudyLoader::AddDicomPresentationStates(IXMLDOMNodeList* iodrefs, CDStudy* study) {
    if (!iodrefs) return false;
    for (long i = 0; i < iodrefs->get_length(); ++i) {
        IXMLDOMNodePtr iodref = iodrefs->get_item(i);
        // Comes before the read, because the next call opens the file by its path straight away.
        IssueNasMountX(iodref);
        AddPresentationStateFromIodref(iodref, study);
    }
    NPacsLoading::LogIfOn(NGEventLog::Information, 13622,
                          NGEventLog::CMessage(L"added DICOM presentationstate(s) from pacs with success to study: %1")
                              << StudyUIDText(study));
    return true;
}

// Takes at most one object: the caller passes the first match in document order, or null when the
// study has none, which returns false without a log entry.
bool CPacsStudyLoader::AddRPPSPresentationState(IXMLDOMNode* iodref, CDStudy* study) {
    if (!iodref) return false;
    IssueNasMountX(iodref);
    AddPresentationStateFromIodref(iodref, study);
    NPacsLoading::LogIfOn(NGEventLog::Information, 13621,
                          NGEventLog::CMessage(L"added RPPS presentationstate from pacs with success to study: %1")
                              << StudyUIDText(study));
    return true;
}

bool CPacsStudyLoader::AddFCEPresentationState(IXMLDOMNode* prg, CDStudy* study) {
    if (!prg) return false;
    // Kept in the member because the image contexts draw on it and GetContextLoader hands it out
    // after the load. It must be set before the group is built.
    m_viewStateLoader = new CPacsViewStateLoader(study->GetInstanceUID(), IXMLDOMElementPtr(prg));
    BuildFcePresentationStateGroup(study, m_viewStateLoader.get(), prg);
    NPacsLoading::LogIfOn(NGEventLog::Information, 12942,
                          NGEventLog::CMessage(L"added FCE presentationstate from pacs with success to study: %1")
                              << StudyUIDText(study));
    return true;
}

bool CPacsStudyLoader::AddKeyNotesX(CDStudy* study) {
    if (!m_studyDescription) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12951, NGEventLog::CMessage(L"Internal error: cannot add Key Notes"));
        return false;
    }
    // As with the presentation states, the inline notes are tried whatever the DICOM ones gave.
    const bool dicom =
        AddDicomKeyNotes(m_studyDescription->selectNodes(L"//nexdata:study/nexdata:keynote/nexdata:iodref"), study);
    const bool fce = AddFCEKeyNotes(study);
    return dicom || fce;
}

bool CPacsStudyLoader::AddDicomKeyNotes(IXMLDOMNodeList* iodrefs, CDStudy* study) {
    if (!iodrefs) return false;
    for (long i = 0; i < iodrefs->get_length(); ++i) {
        IXMLDOMNodePtr iodref = iodrefs->get_item(i);
        IssueNasMountX(iodref);
        auto note = std::make_unique<CDKeyNote>(LoadIodref(iodref));
        // The note comes from the archive and holds no edit, so it is marked unchanged. This must
        // precede the move below, which leaves the local pointer empty.
        note->SetDataStatus(NDcm::dataUnchanged);
        study->AddKeyNote(std::move(note));
    }
    NPacsLoading::LogIfOn(NGEventLog::Information, 13623,
                          NGEventLog::CMessage(L"Added DICOM keynote(s) from PACS with success to study %1")
                              << StudyUIDText(study));
    return true;
}

// Builds a single note from inline XML. A study without a keynote element is a normal case and
// gives true; a keynote without image references, or a note that cannot be created or added, gives
// false.
bool CPacsStudyLoader::AddFCEKeyNotes(CDStudy* study) {
    IXMLDOMNodePtr keynote = m_studyDescription->selectSingleNode(L"nexdata:study/nexdata:keynote");
    if (!keynote) {
        NPacsLoading::LogIfOn(NGEventLog::Information, 12952,
                              NGEventLog::CMessage(L"No keynote object found in pacs study: %1")
                                  << StudyUIDText(study));
        return true;
    }
    // In DICOM, 00081199 is the Referenced SOP Sequence and 00081155 the Referenced SOP Instance
    // UID, so the text of each hit is the UID of an image.
    IXMLDOMNodeListPtr references =
        keynote->selectNodes(L"//dicom:seq[@tag='00081199']/dicom:set/dicom:el[@tag='00081155']");
    if (!references || references->get_length() == 0) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12953,
                              NGEventLog::CMessage(L"No referenced images found in pacs keynote of study: %1")
                                  << StudyUIDText(study));
        return false;
    }
    CString description;
    // 0040A730 is the Content Sequence and 0040A160 the Text Value; the first hit becomes the
    // description.
    if (IXMLDOMNodePtr text =
            keynote->selectSingleNode(L"//dicom:seq[@tag='0040A730']/dicom:set/dicom:el[@tag='0040A160']")) {
        description = text->get_text();
    } else {
        NPacsLoading::LogIfOn(
            NGEventLog::Warning, 12954,
            NGEventLog::CMessage(L"No description found in pacs keynote of study: %1, set to default.")
                << StudyUIDText(study));
        description = L"Significant Image";
    }
    std::unique_ptr<CDKeyNote> created = CDKeyNote::CreateInstance(1, 1);
    // The plain pointer stays usable after the move, when the study owns the note. The null test
    // runs first, so AddKeyNote never gets an empty pointer.
    CDKeyNote* note = created.get();
    if (!note || !study->AddKeyNote(std::move(created))) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12955,
                              NGEventLog::CMessage(L"Failed to create a new keynote for study: %1")
                                  << StudyUIDText(study));
        return false;
    }
    note->SetDescription(description);
    note->SetDataStatus(NDcm::dataUnchanged);
    for (long i = 0; i < references->get_length(); ++i) {
        const CGUID uid(references->get_item(i)->get_text());
        // Finds just the images that this load put into the study. If the note names three and the
        // caller asked for one of them, one reference is inserted, two are logged and left out,
        // and the note stays.
        if (const CDImage* image = study->FindImage(uid, false)) {
            note->InsertImageRef(image);
        } else {
            NPacsLoading::LogIfOn(NGEventLog::Error, 12956,
                                  NGEventLog::CMessage(L"Referenced image %1 in keynote not found of study: %2")
                                      << uid.ToString() << StudyUIDText(study));
        }
    }
    NPacsLoading::LogIfOn(NGEventLog::Information, 12941,
                          NGEventLog::CMessage(L"Added FCE keynote(s) from PACS with success to study %1")
                              << StudyUIDText(study));
    return true;
}
