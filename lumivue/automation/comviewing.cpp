/*
 * Passes client calls down to the viewer's command handler, turns the handler's callbacks into
 * events, and lets clients read or save single viewports. Calls that navigate are refused during
 * an event in non-server mode before the handler is looked up; the reading calls have no such
 * check and test their output pointer first. The handler is fetched anew on each call, so one that
 * is absent gives an error text. A Viewport object holds a plain pointer that Bind clears when the
 * viewport announces its end, so its methods test it before use.
 */
#include "lumivue/automation/comviewing.h"

#include "lumivue/automation/comservices.h"

#include "common/desktop/lvviewport.h"
#include "common/services/lvcomutils.h"

#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "modelcore/image.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/cinecontext.h"
#include "pixelvane/imagecontext.h"
#include "platform/folderhandle.h"
#include "tagwidgets/taghandler.h"

#include <filesystem>
#include <system_error>

namespace {

const wchar_t kNoViewing[] = L"Could not establish connection with Viewing";

// For GoBack this gives "Can not use GoBack method in non-server mode during an event".
CString NonServerText(const wchar_t* member) {
    return CString(L"Can not use ") + member + L" method in non-server mode during an event";
}

CComVariant Text(const CGUID& uid) { return CComVariant(uid.ToString().GetString()); }

} // namespace

// ---- Viewing ------------------------------------------------------------------

CComViewing::CComViewing() : TLVComObject(CLSID_Viewing) {
    // Advise hands the handler this object as event dispatcher. Observing itself is what brings
    // ComNavigated back to OnNotify.
    if (ILVComViewCommandHandler* handler = m_module.Handler()) handler->Advise(this);
    AttachObserver(this);
}

// Undoes the constructor's two links, so that neither the handler nor the subject is left with a
// pointer to a destroyed object. The handler is looked up again and may be gone by now.
CComViewing::~CComViewing() {
    SetParent(nullptr);
    if (ILVComViewCommandHandler* handler = m_module.Handler()) handler->Unadvise(this);
    DetachObserver(this);
}

HRESULT CComViewing::Refused(const wchar_t* member) { return m_module.Fail(E_ABORT, NonServerText(member)); }

HRESULT CComViewing::NoHandler() { return m_module.Fail(E_FAIL, kNoViewing); }

// A Viewing object without a parent answers E_FAIL and leaves an error text; a null out gives
// E_POINTER.
HRESULT CComViewing::get_Application(IDispatch** out) { return GetParent(out, m_module.Errors(), E_FAIL); }

HRESULT CComViewing::get_LastError(BSTR* out) { return m_module.LastError(out, E_FAIL); }

HRESULT CComViewing::get_CurrentlyViewedItems(VARIANT* uids) {
    if (!uids) return m_module.Fail(E_POINTER, NLVComObject::NoSpaceText());
    ILVComViewCommandHandler* handler = m_module.Handler();
    return handler ? handler->GetCurrentlyViewedItems(uids) : NoHandler();
}

HRESULT CComViewing::GoBack(ESaveBehavior save, BSTR studyStatus) {
    if (NLVComUtils::IsNonServerEventActive()) return Refused(L"GoBack");
    ILVComViewCommandHandler* handler = m_module.Handler();
    return handler ? handler->GoBack(save, studyStatus) : NoHandler();
}

HRESULT CComViewing::View(VARIANT uids, BSTR hangingProtocol, ESaveBehavior save, BSTR studyStatus) {
    if (NLVComUtils::IsNonServerEventActive()) return Refused(L"View");
    ILVComViewCommandHandler* handler = m_module.Handler();
    return handler ? handler->View(uids, hangingProtocol, save, studyStatus) : NoHandler();
}

HRESULT CComViewing::PreviousItem(BSTR hangingProtocol, ESaveBehavior save, BSTR studyStatus) {
    if (NLVComUtils::IsNonServerEventActive()) return Refused(L"PreviousItem");
    ILVComViewCommandHandler* handler = m_module.Handler();
    return handler ? handler->PreviousItem(hangingProtocol, save, studyStatus) : NoHandler();
}

HRESULT CComViewing::NextItem(BSTR hangingProtocol, ESaveBehavior save, BSTR studyStatus) {
    if (NLVComUtils::IsNonServerEventActive()) return Refused(L"NextItem");
    ILVComViewCommandHandler* handler = m_module.Handler();
    return handler ? handler->NextItem(hangingProtocol, save, studyStatus) : NoHandler();
}

HRESULT CComViewing::Query(BSTR level, VARIANT tags, VARIANT values, VARIANT* uids) {
    if (!uids) return m_module.Fail(E_POINTER, NLVComObject::NoSpaceText());
    ILVComViewCommandHandler* handler = m_module.Handler();
    return handler ? handler->Query(level, tags, values, uids) : NoHandler();
}

HRESULT CComViewing::GetInfo(BSTR uids, VARIANT tags, VARIANT* info) {
    if (!info) return m_module.Fail(E_POINTER, NLVComObject::NoSpaceText());
    ILVComViewCommandHandler* handler = m_module.Handler();
    return handler ? handler->GetInfo(uids, tags, info) : NoHandler();
}

HRESULT CComViewing::get_Viewports(EViewportState state, VARIANT* viewports) {
    if (!viewports) return m_module.Fail(E_POINTER, NLVComObject::NoSpaceText());
    // The handler takes no part in building the list; it is only tested, so that this member fails
    // like the others when the viewer module is absent.
    if (!m_module.Handler()) return NoHandler();
    CUIDeskTop* desktop = NLVComServices::SystemInfo()->GetActiveDeskTop();
    if (!desktop) return m_module.Fail(E_FAIL, L"Could not get Desktop");
    CUIViewingArea* area = desktop->GetViewingArea();
    if (!area) return m_module.Fail(E_FAIL, L"Could not get viewing area");
    RG<CUIViewport*> list;
    switch (state) {
    case VIEWPORTSTATE_ALL: area->GetViewports(&list, false); break;
    case VIEWPORTSTATE_SELECTED: area->GetViewports(&list, true); break;
    case VIEWPORTSTATE_ACTIVE: list.Add(area->GetActiveViewport()); break;
    // An unknown state succeeds and leaves the caller's variant as it was.
    default: return S_OK;
    }
    // With no viewports the result stays VT_EMPTY; the client does not get an array of length
    // zero.
    CComVariant result;
    if (list.GetSize() > 0) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(list.GetSize()));
        if (!array) return m_module.Fail(E_OUTOFMEMORY, L"Could not create output array");
        for (LONG i = 0; i < list.GetSize(); ++i) {
            CComPtr<IDispatch> viewport(static_cast<IDispatch*>(new CComViewport(list[i])));
            CComVariant element;
            element.vt = VT_DISPATCH;
            element.pdispVal = viewport.get();
            // SafeArrayPutElement stores a copy with its own reference, and the element releases
            // one when it goes out of scope. This AddRef pays for that release.
            viewport->AddRef();
            SafeArrayPutElement(array, &i, &element);
        }
        result.vt = VT_ARRAY | VT_VARIANT;
        result.parray = array;
    }
    VariantClear(viewports);
    *viewports = result;
    // Otherwise the destructor of result would destroy the array that the caller now owns.
    result.vt = VT_EMPTY; // moved
    return S_OK;
}

void CComViewing::UserNavigated() { FireEvent(L"UserNavigated"); }
// The click events return to the viewer what the clients answered, reduced to one bool; the other
// events drop the answers.
bool CComViewing::UserClickedNext() { return AnySucceeded(FireEvent(L"UserClickedNext")); }
bool CComViewing::UserClickedPrev() { return AnySucceeded(FireEvent(L"UserClickedPrev")); }
bool CComViewing::UserClickedBack() { return AnySucceeded(FireEvent(L"UserClickedBack")); }

// Clients get five arguments in this order: the type as VT_I4, then study, series, SOP class and
// instance as texts.
void CComViewing::StudyChanged(SLVComStudyChange change) {
    CComVariant type;
    type.vt = VT_I4;
    type.lVal = change.type;
    FireEvent(L"StudyChanged",
              {type, Text(change.study), Text(change.series), Text(change.sopClass), Text(change.instance)});
}

// Does not fire the event itself: the message goes through the subject, and OnNotify fires it.
void CComViewing::ComNavigated() { NotifyObservers(CMsgComNavigated()); }

void CComViewing::OnNotify(const CMsgComNavigated&) { FireEvent(L"ComNavigated"); }

// ---- Viewport -----------------------------------------------------------------

CComViewport::CComViewport(CUIViewport* viewport) : TLVComObject(CLSID_Viewport) { Bind(viewport); }

CComViewport::~CComViewport() { Bind(nullptr); }

// The only place that changes m_viewport, so that the observer link and the pointer change
// together. A null viewport, or one that is no CLVViewport, fails the cast and is not observed;
// Bind(nullptr) therefore just detaches.
void CComViewport::Bind(CUIViewport* viewport) {
    if (auto* old = dynamic_cast<CLVViewport*>(m_viewport)) old->DetachObserver(this);
    m_viewport = viewport;
    if (auto* now = dynamic_cast<CLVViewport*>(m_viewport)) now->AttachObserver(this);
}

// After this the object lives on for its client, and GetInfo and SaveImageAsBitmap fail with "The
// viewport doesn't exist".
void CComViewport::OnNotify(const CLVMsgViewportDestroy&) { Bind(nullptr); }

HRESULT CComViewport::get_LastError(BSTR* out) { return m_module.LastError(out, S_FALSE); }

HRESULT CComViewport::GetInfo(VARIANT tags, VARIANT* info) {
    if (!info) return m_module.Fail(E_POINTER, L"GetInfo: No space available for return value");
    if (!m_viewport) return m_module.Fail(E_FAIL, L"GetInfo: The viewport doesn't exist");
    CVImageContext* context = m_viewport->GetImageContext();
    if (!context || !context->GetImage()) return m_module.Fail(E_FAIL, L"GetInfo: The viewport doesn't have an image");
    std::unique_ptr<COleSafeArray> array;
    // A throw while reading the tags is treated like a null array, so that no C++ exception leaves
    // the COM method.
    try {
        array = NLVComUtils::PNewSafeArray(tags);
    } catch (...) {
    }
    if (!array) return m_module.Fail(E_FAIL, L"GetInfo: Array with DICOM tags could not be read");
    RG<CString> formats;
    CString error;
    if (!NLVComUtils::ReadFormatArray(&formats, array.get(), &error))
        return m_module.Fail(E_INVALIDARG, L"Get Info: Could not read input array");
    NVevavAzo::CTagHandler handler(false);
    handler.AddIOD(context->GetImage());
    RG<CString> texts;
    // One text for each format, in the same order, so a client can match results to its tags by
    // position.
    for (const CString& format : formats) texts.Add(handler.Format(format));
    if (!NLVComUtils::CreateOutputArray(info, texts, &error))
        return m_module.Fail(E_ABORT, L"GetInfo: Could not create output array");
    return S_OK;
}

// The setting is read on each call, and a configured folder is normalized just like the default.
CString CComViewport::ExportFolder() {
    CGKey app;
    app.OpenApp(CString(), false);
    return NGFileUtils::GetNormalizedPath(
        app.GetTagCString(L"AutomationExportFolder", CString(L"%DATADIR%\\export"), true));
}

CString CComViewport::FileInExportFolder(const CString& folder, const CString& name) {
    namespace fs = std::filesystem;
    const CString normal = NGFileUtils::GetNormalizedPath(name);
    if (folder.IsEmpty() || normal.IsEmpty()) return CString();
    const fs::path given(normal.ToUtf8());
    // Any ".." part is refused outright, even in "a/../b.bmp", which would stay inside the folder.
    for (const fs::path& part : given)
        if (part == "..") return CString();
    std::error_code error;
    // The root is resolved as well, since a folder that is itself reached through a link would
    // otherwise not match the resolved file. The weak form accepts a file that does not exist yet.
    const fs::path root = fs::weakly_canonical(fs::path(folder.ToUtf8()), error);
    if (error) return CString();
    // What the name reaches once links are followed must lie below the folder.
    const fs::path file = fs::weakly_canonical(given.is_absolute() ? given : root / given, error);
    if (error || !file.has_filename()) return CString();
    // Compares whole path parts, not characters: with root /data/export, the file
    // /data/export2/x.bmp gives ../export2/x.bmp and is refused, though the root's text is a
    // prefix of it. A result of "." is the folder itself.
    const fs::path inside = file.lexically_relative(root);
    if (inside.empty() || *inside.begin() == ".." || inside == ".") return CString();
    return CString::FromUtf8(file.string());
}

HRESULT CComViewport::SaveImageAsBitmap(BSTR fileName, LONG fullSize) {
    if (!m_viewport) return m_module.Fail(E_FAIL, L"SaveImageAsBitmap: The viewport doesn't exist");
    // A cine must be paused first; a cine viewport without a cine context passes this test.
    if (m_viewport->GetType() == CUIViewport::typeCine) {
        const CVCineContext* cine = m_viewport->GetCineContext();
        if (cine && !cine->IsCinePaused())
            return m_module.Fail(E_FAIL, L"SaveImageAsBitmap: Cannot save a bitmap of a running cine");
    }
    namespace fs = std::filesystem;
    const CString name(fileName ? fileName : L"");
    const CString folder = ExportFolder();
    std::error_code error;
    // The error is not looked at here; if the folder cannot be opened below, file stays empty and
    // the save fails.
    fs::create_directories(fs::path(folder.ToUtf8()), error);
    // The folder is opened before the name is looked at and the file is made
    // from it: a link put in place of the folder or of a folder below it
    // meanwhile leads nowhere.
    NPlat::CFolderHandle open;
    const CString file = open.Open(folder.ToUtf8()) == 0 ? FileInExportFolder(folder, name) : CString();
    // The viewport is given the open folder and a path below it: /data/export/a/b.bmp becomes
    // a/b.bmp. A refused name gives an empty path, which the next test turns into the failure.
    const fs::path relative =
        file.IsEmpty() ? fs::path() : fs::path(file.ToUtf8()).lexically_relative(fs::weakly_canonical(folder.ToUtf8(), error));
    if (relative.empty() || *relative.begin() == ".." ||
        !m_viewport->SaveImageAsBitmap(open, CString::FromUtf8(relative.generic_string()), fullSize != 0))
        return m_module.Fail(E_FAIL, L"SaveImageAsBitmap: Could not save a bitmap to " + name);
    return S_OK;
}
