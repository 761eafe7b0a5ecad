// The image reading of CPacsStudyLoader: images from containers on the
// archive's network shares or through the image proxy, and thumbnails.
#include "archlink/archivefile/dcmcommonutil.h"
#include "archlink/archivefile/packetframe.h"
#include "archlink/archivefile/pacstags.h"
#include "archlink/loading/imageproxy.h"
#include "archlink/loading/loadingutil.h"
#include "archlink/loading/pacsstudyloader.h"
#include "archlink/loading/streamfiles.h"
#include "archlink/settings/pacsregkey.h"
#include "archlink/settings/stsmount.h"
#include "basecraft/filestore.h"
#include "basecraft/fileutils.h"
#include "basecraft/memfile.h"
#include "basecraft/registry.h"
#include "basecraft/userinfo.h"
#include "basecraft/xmlutil.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "platform/comauto.h"
#include "platform/comvariant.h"
#include "platform/exception.h"
#include "tagstream/strm.h"

#include <atomic>
#include <cwchar>

using NPacsLoading::ComErrorText;

namespace {

constexpr NDcm::CTag kIconImageSequence{0x0088, 0x0200};
// Attributes are matched by local name, so the reference is found whatever prefix its document
// gives them.
constexpr const wchar_t* kCifsRef = L"//nexdata:imgref[@*[local-name(.)='cpt']='CIFS']";

// Set once the NAS mounting has its credentials; never cleared.
std::atomic<bool> g_nasMountInitialised{false};

// The head of the item at the stream's position: its length, the stream
// behind it. False for a head that is no item or claims more than is left.
bool ReadItemHead(NDcm::CStrm* strm, unsigned* length) {
    BYTE item[8];
    if (!strm->Read(item, sizeof item)) return false;
    // Item heads are little endian in every stream, the archive's big-endian sets included.
    const unsigned group = item[0] | item[1] << 8;
    const unsigned element = item[2] | item[3] << 8;
    *length = item[4] | item[5] << 8 | item[6] << 16 | static_cast<unsigned>(item[7]) << 24;
    // FFFE,E000 is the DICOM item tag: the bytes FE FF 00 E0 10 00 00 00 are an item of 16 bytes.
    // The length FFFFFFFF stands for "undefined" and cannot serve as a frame size. The test
    // against the remaining bytes keeps the caller's seek and file range inside the object.
    return group == 0xFFFE && element == 0xE000 && *length != 0xFFFFFFFFu && *length <= strm->GetRemaining();
}

CString ServerSettingsPath() { return NGUserInfo::GetApplicationDataURL() + L"\\serversettings.xml"; }

CString ReadLoaderSettingText(IXMLDOMDocument2* document, const wchar_t* xpath, const CString& fallback) {
    // The fallback stands in for a missing element only; an element that is present decides the
    // value, even with an empty text.
    if (IXMLDOMElementPtr node = document->selectSingleNode(xpath)) {
        CString value;
        node->getAttribute(L"value", &value);
        return value;
    }
    NPacsLoading::LogIfOn(NGEventLog::Warning, 13368,
                          NGEventLog::CMessage(L"Server setting (%1) missing in file, falling back to default: %2")
                              << xpath << fallback);
    return fallback;
}

int ReadLoaderSettingInt(IXMLDOMDocument2* document, const wchar_t* xpath, int fallback) {
    if (IXMLDOMElementPtr node = document->selectSingleNode(xpath)) {
        CString text;
        node->getAttribute(L"value", &text);
        CComVariant value(text.GetString());
        const HRESULT hr = value.ChangeType(VT_I4);
        // A value that is no number is an error and not a case for the fallback, so a mistyped
        // setting stops the set-up that reads it.
        if (FAILED(hr)) NPlat::ThrowComError(hr, CString(L"setting ") + xpath + L" is not a number: " + text);
        return value.lVal;
    }
    NPacsLoading::LogIfOn(NGEventLog::Warning, 13369,
                          NGEventLog::CMessage(L"Server setting (%1) missing in file, falling back to default: %2")
                              << xpath << fallback);
    return fallback;
}

// Gives an empty text when the registry key cannot be opened or names no data folder; the proxy
// then gets that as its log folder.
CString GetProxyLogFolder() {
    CGRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, L"Software\\Ostrel", KEY_READ)) return CString();
    CString folder;
    key.GetValue(&folder, L"DATADIR");
    folder = NGFileUtils::GetNormalizedPath(folder);
    return folder.IsEmpty() ? CString() : folder + L"\\log";
}

// A decimal number as _wtoi reads it, widened with its sign.
LONGLONG AttributeNumber(IXMLDOMNode* request, const wchar_t* attribute) {
    IXMLDOMNodePtr node = request->selectSingleNode(CString(kCifsRef) + L"/@*[local-name(.)='" + attribute + L"']");
    // A missing attribute counts as 0, and so does text that does not begin with a number.
    return node ? static_cast<LONGLONG>(static_cast<int>(std::wcstol(node->get_text().GetString(), nullptr, 10))) : 0;
}

} // namespace

// CGException and COM errors end here in the log and as a null result. The reference is wrapped in
// an imgread request even when the image lies in a container, so that LoadImageX can search one
// and the same shape for both sources.
std::unique_ptr<CDPatient> CPacsStudyLoader::LoadIOD(const CString& imageRef) {
    try {
        BindPrefixes();
        IXMLDOMDocument2Ptr reference = NGXml::CreateDocumentX(CString(), false, false, true);
        if (!reference->loadXML(imageRef)) {
            NPacsLoading::LogIfOn(NGEventLog::Error, 12943,
                                  NGEventLog::CMessage(L"Parse error in imageref: %1") << imageRef);
            return nullptr;
        }
        // Has to come before LoadImageX, which opens the container file on the share that is
        // mounted here.
        IssueNasMountX(reference->get_documentElement());
        IXMLDOMDocument2Ptr request = NGXml::CreateDocumentX(CString(), false, false, true);
        if (!request->loadXML(CImageProxyWrap::ImageReadTemplate()))
            NPlat::ThrowComError(E_FAIL, L"request template not loaded");
        // Appending moves the element out of reference, which has no root from here on; anything
        // that needs it there has to run earlier.
        request->get_documentElement()->appendChild(reference->get_documentElement());
        return LoadImageX(request->get_documentElement());
    } catch (const CGException& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12944,
                              NGEventLog::CMessage(L"an exception occurred while loading the image IOD form pacs: %1")
                                  << e.ToString());
    } catch (const _com_error& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12945,
                              NGEventLog::CMessage(L"COM error occurred in Image Proxy: %1") << ComErrorText(e));
    }
    return nullptr;
}

// Works in two ways. With a cad attribute on a CIFS reference the header is parsed from the
// container file and the frames stay there, described by position and size. Otherwise the object
// comes through the image proxy and every frame is read into memory before the method returns.
std::unique_ptr<CDPatient> CPacsStudyLoader::LoadImageX(IXMLDOMElement* request) {
    IXMLDOMNodePtr cad = request->selectSingleNode(CString(kCifsRef) + L"/@*[local-name(.)='cad']");
    std::shared_ptr<CFile> file;
    std::shared_ptr<CFile> container;
    ULONGLONG offset = 0;
    if (cad) {
        try {
            IXMLDOMNodePtr reference = request->selectSingleNode(kCifsRef);
            const CString path = NPacsLoading::ContainerFilePath(cad->get_text(), reference->get_text());
            offset = static_cast<ULONGLONG>(AttributeNumber(request, L"ofs"));
            const ULONGLONG size = static_cast<ULONGLONG>(AttributeNumber(request, L"sz"));
            // The last container stays open in the member, so that further images from the same
            // file need no new open on the network share.
            if (!m_containerFile || m_containerFile->GetFilePath() != path) {
                auto opened = std::make_shared<CFile>();
                CFileException error;
                // Dropped before the open, so that a failure does not leave the file of another
                // path in the member.
                m_containerFile.reset();
                if (!opened->Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::osSequentialScan, &error))
                    throw new CFileException(error.m_cause, error.m_lOsError, path);
                m_containerFile = opened;
            }
            container = m_containerFile;
            // Offset and size cut one object out of the container, and the stream then counts from
            // the object's start. The fragment gets a bare pointer; container holds the file for
            // it.
            file = std::make_shared<CFileFragment>(container.get(), offset, size);
        } catch (CFileException* e) {
            wchar_t text[1025] = {};
            e->GetErrorMessage(text, 1025);
            const CString message(text);
            // MFC exceptions are thrown by pointer and have to be deleted by whoever catches them,
            // here after the message has been taken out.
            e->Delete();
            if (m_containerFile) m_containerFile->Abort();
            // With the member empty, the next image opens its container anew instead of using a
            // file that has just failed.
            m_containerFile.reset();
            throw CStudyLoaderException(message);
        }
    } else {
        // The proxy is not set up on this path: GetImageProxyX throws unless InitProxyStreamX has
        // succeeded before.
        file = std::make_shared<CFileStream>(GetImageProxyX(), request);
    }

    NDcm::CStrm strm(NDcm::CStrm::modeRead, file);
    RGQ<CPacketFrame> frames;
    std::unique_ptr<CDPatient> patient = NDcmCommonUtil::ReadDicom(&strm, frames, nullptr);
    CDImage* image = NPacsLoading::FirstImage(patient.get());
    if (!image) throw CStudyLoaderException(L"Pravel Image could not be converted to DICOM");
    RG<CFileStore> stores;
    if (container) {
        // The stream's position counts from the object's start, the stores need positions in the
        // file. An object at 1000 whose header takes 600 bytes has its first frame at 1600; with
        // plain frames of 500 bytes the second is at 2100.
        ULONGLONG position = offset + strm.GetPosition();
        for (int i = 0; i < frames.GetSize(); ++i) {
            unsigned size = frames[i]->GetTotalSize();
            if (frames[i]->IsEncapsulated()) {
                // The item head names the frame's size; the frame stays in the file.
                if (!ReadItemHead(&strm, &size))
                    throw CStudyLoaderException(L"Pravel Image could not be converted to DICOM");
                position = offset + strm.GetPosition();
                // Skips the frame's bytes, so that the stream stands at the next item head. In an
                // object at 1000, a head read at 600 puts the frame at 1608, behind the 8 bytes of
                // the head.
                strm.Seek(static_cast<LONGLONG>(size), CFile::current);
            }
            stores.Add(CFileStore(container, position, size));
            // This serves frames without item heads, which follow each other directly; an
            // encapsulated frame sets position again from its own head.
            position += size;
        }
    } else {
        // All frames draw on the same stream, so each has to be complete before the next is fed,
        // or the next would take bytes that belong to it.
        for (int i = 0; i < frames.GetSize(); ++i) {
            CPacketFrame* frame = frames[i];
            // Every read that brings bytes goes on; one without stops: the stream has ended.
            for (unsigned before = ~0u; !frame->IsComplete() && frame->GetBytesRead() != before;) {
                // The count starts at ~0u, which differs from the 0 bytes of a fresh frame, so the
                // first round runs.
                before = frame->GetBytesRead();
                frame->OnDataAvailable(&strm);
            }
            if (!frame->IsComplete()) throw CStudyLoaderException(L"Image stream ended before its pixel data");
            stores.Add(frame->GetBuffer());
        }
    }
    // The frames are attached as they are encoded; the image's own transfer syntax is passed back
    // unchanged, as nothing is decoded here.
    image->SetEncodedPixelData(image->GetEncodedMetaPixelData(), stores, image->GetTransferSyntax());
    // The container is open for reading only, so these removals change the image in memory and not
    // the stored object.
    image->RemoveValue(NPacs::tagNorvixCompressionId);
    image->RemoveValue(NPacs::tagNorvixThumbnailSequence);
    image->RemoveValue(NPacs::tagNorvixFrameOffsetTable);
    image->RemoveValue(kIconImageSequence);
    return patient;
}

std::unique_ptr<CDPatient> CPacsStudyLoader::LoadThumbnail(IXMLDOMNode* img) {
    try {
        // Creates the proxy on first use, so that m_imageProxy can be used below without a test; a
        // failure throws.
        InitProxyStreamX();
        IssueNasMountX(img);
        int size = 0;
        std::unique_ptr<ISequentialStream> stream = m_imageProxy->GetThumbStreamX(img->cloneNode(true), &size);
        auto memory = std::make_shared<CMemFile2>(1024);
        // Without a size from the proxy the memory still gets 4 bytes, so that there is a buffer
        // to test, but wanted is 0 and nothing is read into it.
        const UINT length = size > 0 ? static_cast<UINT>(size) : 4u;
        try {
            memory->SetLength(length);
        } catch (const std::bad_alloc&) {
            // Translated because bad_alloc is neither of the two types caught at the end and would
            // otherwise leave the method.
            throw CStudyLoaderException(L"Bad allocation for image proxy stream.");
        }
        if (!memory->GetData()) throw CStudyLoaderException(L"Bad allocation for image proxy stream.");
        // The stream may give the thumbnail in pieces: read until its size or its end.
        const ULONG wanted = static_cast<ULONG>(size > 0 ? size : 0);
        for (ULONG got = 0; got < wanted;) {
            ULONG read = 0;
            const HRESULT hr = stream->Read(memory->GetData() + got, wanted - got, &read);
            if (FAILED(hr)) NPlat::ThrowComError(hr, L"thumbnail stream not read");
            // An early end is no error here: the parser gets the bytes that came, and the memory
            // keeps its full length.
            if (read == 0) break;
            got += read;
        }
        NDcm::CStrm strm(NDcm::CStrm::modeRead, memory);
        NDcm::PART10INFO info;
        // Read first, as the file header stands before the data set that the next call turns into
        // a patient.
        strm.ReadPart10Header(&info, nullptr);
        std::unique_ptr<CDPatient> patient = NDcmCommonUtil::CreatePatientFromStream(&strm, nullptr, ~0u);
        if (!patient) throw CStudyLoaderException(L"Pravel Image could not be converted to DICOM");
        return patient;
    } catch (const CGException& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12946,
                              NGEventLog::CMessage(L"An exception occurred while loading thumbnails form pacs: %1")
                                  << e.ToString());
    } catch (const _com_error& e) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 12947,
                              NGEventLog::CMessage(L"COM error occurred in Image Proxy: %1") << ComErrorText(e));
    }
    return nullptr;
}

// The loader keeps ownership; the pointer is good only as long as the loader holds this proxy.
CImageProxyWrap* CPacsStudyLoader::GetImageProxyX() const {
    if (!m_imageProxy)
        throw CStudyLoaderException(L"ImageProxy is not initialized, image could not be loaded from PACS.");
    return m_imageProxy.get();
}

// The member is assigned only after Init has succeeded, so a failed set-up is tried again on the
// next call.
void CPacsStudyLoader::InitProxyStreamX() {
    if (m_imageProxy) return;
    IXMLDOMDocument2Ptr settings = NGXml::CreateDocumentX(ServerSettingsPath(), false, true, true);
    const int blockSize = ReadLoaderSettingInt(settings, L"/settings/serversettings/streamblocksize", 262144);
    // The fallback of 1 means two attempts per request. A negative number in the settings file
    // reaches the proxy wrapper unchanged and turns on its simulated failures.
    const int retries = ReadLoaderSettingInt(settings, L"/settings/serversettings/imageproxyretries", 1);
    auto proxy = std::make_unique<CImageProxyWrap>();
    if (!proxy->Init(static_cast<unsigned>(blockSize), retries, NGUserInfo::GetApplicationDataURL(),
                     GetProxyLogFolder()))
        throw CStudyLoaderException(L"Could not initialize ImageProxy server");
    m_imageProxy = std::move(proxy);
}

void CPacsStudyLoader::IssueNasMountX(IXMLDOMNode* element) {
    IXMLDOMElementPtr reference(element);
    CString cpt;
    // A reference that is null, has no dx:cpt or names another kind than CIFS needs no mount, so
    // callers can pass any reference.
    if (!reference || !reference->getAttribute(L"dx:cpt", &cpt) || cpt != L"CIFS") return;
    NPacsLoading::LogIfOn(NGEventLog::Information, 13267, NGEventLog::CMessage(element->get_text()));
    // Has to come before CheckMount, because it hands the mounting its host and credentials.
    InitNasMountX();
    CString cad;
    reference->getAttribute(L"dx:cad", &cad);
    CStsMount::Instance()->CheckMount(cad, false);
}

void CPacsStudyLoader::InitNasMountX() {
    if (g_nasMountInitialised.load()) return;
    IXMLDOMDocument2Ptr settings = NGXml::CreateDocumentX(ServerSettingsPath(), false, true, true);
    const CString defaultHost = ReadLoaderSettingText(settings, L"/settings/serversettings/defaulthost", CString());
    CString host =
        ReadLoaderSettingText(settings, L"/settings/serversettings/webserviceshost", L"https://%defaulthost%");
    ReadLoaderSettingText(settings, L"/settings/serversettings/securitysvc", L"/axis/services/StsUserProfileInfoSvc");
    const int timeout = ReadLoaderSettingInt(settings, L"/settings/serversettings/webservicestimeout", 30000);
    // A defaulthost of "pacs1" puts pacs1 where the placeholder stands. A configured
    // webserviceshost without the placeholder stays as it is.
    host.Replace(L"%defaulthost%", defaultHost);
    CPacsRegKey key;
    CStsMount::Instance()->Init(host, key.GetServicesUsername(), key.GetServicesPassword(), timeout);
    // Set last, so that an exception while reading the settings leaves the flag false and the next
    // CIFS reference starts over.
    g_nasMountInitialised.store(true);
}
