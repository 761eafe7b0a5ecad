/*
 * Wraps references to images and thumbnails in XML requests, puts them to a plug-in and gives back
 * the stream that answers, or copies that stream in blocks to a client. One of the two Init calls
 * has to supply the proxy first, since GetStreamX throws without one. Both stream getters go
 * through RequestX, which builds the request document, to GetStreamX, which asks the proxy and
 * repeats failed requests. SendImageX adds a second retry loop around that, for reads that fail
 * after a stream was given. The size of the retry count sets the repeats in both loops, and its
 * sign switches the simulated failures on.
 */
#include "archlink/loading/imageproxy.h"

#include "archlink/loading/loadingutil.h"
#include "archlink/session/nexdatarequest.h"
#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "basecraft/sysutil.h"
#include "basecraft/xmlutil.h"
#include "platform/comauto.h"
#include "platform/module.h"

#include <cstdlib>
#include <vector>

namespace {

// Gives an empty root element with the PACS namespace as default and dx bound to the product's, so
// that both vocabularies are declared before any reference is appended.
CString RequestTemplate(const wchar_t* name) {
    return CString(L"<") + name + L" xmlns=\"" + NNexdata::kNamespace + L"\" xmlns:dx=\"" +
           NNexdata::GetProductNamespace() + L"\"/>";
}

// With a negative retry count, about one success in n turns into a failure.
HRESULT FailOnRandom(int retries, HRESULT hr, int n) {
    if (retries >= 0) return hr;
    if (FAILED(hr)) {
        NPacsLoading::LogIfOn(NGEventLog::Warning, 13253,
                              NGEventLog::CMessage(L"FailOnRandom (ImageProxyWrap): Passing on existing failure"));
        return hr;
    }
    // With n = 10 the divisor is 32767 / 10 = 3276, so a rand() value from 0 to 3275 becomes the
    // failure. n has to lie between 1 and 32767, or one of the two divisions is by zero.
    if (std::rand() / (32767 / n) == 0) {
        NPacsLoading::LogIfOn(NGEventLog::Warning, 13254,
                              NGEventLog::CMessage(L"failOnRandom (ImageProxyWrap): Causing simulated failure"));
        return E_FAIL;
    }
    // While failures are simulated, any success code, S_FALSE included, comes back as plain S_OK.
    return S_OK;
}

// The attribute as an unsigned 32-bit number; a missing or non-numeric one
// is a COM error.
unsigned SizeAttributeX(IXMLDOMElement* element, const wchar_t* name) {
    CString text;
    if (!element->getAttribute(name, &text))
        NPlat::ThrowComError(DISP_E_TYPEMISMATCH, CString(L"attribute ") + name + L" missing");
    const std::string digits = text.Trim().ToUtf8();
    // Ten digits are enough for 4294967295, the largest value allowed. The length test runs before
    // stoull, which would throw its own exception on a very long number; 4294967296 passes it and
    // is caught by the last comparison. A sign is no digit, so "-1" is refused too.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 10 ||
        std::stoull(digits) > 0xFFFFFFFFull)
        NPlat::ThrowComError(DISP_E_TYPEMISMATCH, CString(L"attribute ") + name + L" is not a size: " + text);
    return static_cast<unsigned>(std::stoull(digits));
}

} // namespace

CImageProxyWrap::~CImageProxyWrap() = default;

// The members change only once a proxy exists, so a failed call leaves an earlier proxy and its
// settings in place.
bool CImageProxyWrap::Init(unsigned blockSize, int retries, const CString& applicationData, const CString& logFolder) {
    CString module;
    CGKey key;
    if (key.OpenApp(L"PACS", false, false)) module = key.GetTagCString(kModuleValue, CString());
    CString why;
    LPFNCREATEIMAGEPROXY create = nullptr;
    // The branches run in order, and the first that fails leaves create null and its reason in
    // why. The check of the module stands before LoadLibrary because loading a library already
    // runs its start-up code.
    if (module.IsEmpty()) {
        why = L"no image proxy module is configured";
    } else if (!NPlat::IsSafeToLoad(module)) {
        why = module + L" may be replaced by others";
    } else if (HINSTANCE library = NPlat::LoadLibrary(module); !library) {
        why = NPlat::LastLoadError();
    } else if (!(create =
                     reinterpret_cast<LPFNCREATEIMAGEPROXY>(NPlat::GetProcAddress(library, kCreateImageProxyEntry)))) {
        // The module stays loaded: a library is not unloaded under the process.
        why = module + L" has no " + CString::FromUtf8(kCreateImageProxyEntry);
    }
    std::unique_ptr<IImageProxy> proxy(create ? create() : nullptr);
    if (!proxy) {
        // An empty why means that the entry was found and called but returned null.
        if (why.IsEmpty()) why = module + L" made no proxy";
        NPacsLoading::LogIfOn(NGEventLog::Error, 13255,
                              NGEventLog::CMessage(L"failed to create imageproxy (%1)") << why);
        return false;
    }
    m_proxy = std::move(proxy);
    m_blockSize = blockSize;
    m_retries = retries;
    m_proxy->Initialize(applicationData, logFolder);
    return true;
}

// Unlike the other Init, this one does not call Initialize, so the proxy handed over has to be
// ready for GetStream.
void CImageProxyWrap::Init(std::unique_ptr<IImageProxy> proxy, unsigned blockSize, int retries) {
    m_proxy = std::move(proxy);
    m_blockSize = blockSize;
    m_retries = retries;
}

CString CImageProxyWrap::ImageReadTemplate() { return RequestTemplate(L"imgread"); }
CString CImageProxyWrap::ThumbReadTemplate() { return RequestTemplate(L"thumbread"); }

std::unique_ptr<ISequentialStream> CImageProxyWrap::RequestX(const CString& templateText, IXMLDOMNode* first,
                                                             IXMLDOMNode* second, int* size) {
    IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(CString(), false, false, true);
    if (!document->loadXML(templateText)) NPlat::ThrowComError(E_FAIL, L"request template not loaded");
    IXMLDOMElementPtr root = document->get_documentElement();
    // Appending a node takes it away from its old parent. The deep clone leaves the caller's
    // document whole, and SendImageX can pass the same imageRef again on each retry.
    root->appendChild(IXMLDOMNodePtr(first)->cloneNode(true));
    if (second) root->appendChild(second->cloneNode(true));
    return GetStreamX(root, size);
}

std::unique_ptr<ISequentialStream> CImageProxyWrap::GetImageStreamX(IXMLDOMNode* imageRef, IXMLDOMNode* chunk,
                                                                    int* size) {
    return RequestX(ImageReadTemplate(), imageRef, chunk, size);
}

std::unique_ptr<ISequentialStream> CImageProxyWrap::GetThumbStreamX(IXMLDOMNode* thumbRef, int* size) {
    return RequestX(ThumbReadTemplate(), thumbRef, nullptr, size);
}

// Returns a valid stream or throws, never null. The proxy is asked at most |m_retries| + 1 times:
// a count of 1 or -1 means two requests with one pause between them.
std::unique_ptr<ISequentialStream> CImageProxyWrap::GetStreamX(IXMLDOMNode* request, int* size) {
    if (!m_proxy) throw CGExceptionImageProxy(L"ImageProxy is not initialized");
    const CString text = IXMLDOMNodePtr(request)->get_xml();
    long status = 6;
    long sizeOut = 0;
    CString error;
    NPacsLoading::LogIfOn(NGEventLog::Information, 13256, NGEventLog::CMessage(L"request to imageProxy: %1") << text);
    const int attempts = std::abs(m_retries);
    for (int attempt = 0; attempt <= attempts; ++attempt) {
        // Declared inside the loop, so that a stream left by a failed attempt is released before
        // the next request.
        std::unique_ptr<ISequentialStream> stream;
        error.Empty();
        // Set to a nonzero value before each call, so that a proxy which returns success without
        // writing a status counts as failed.
        status = 6;
        HRESULT hr = m_proxy->GetStream(text, &stream, &sizeOut, &error, &status);
        hr = FailOnRandom(m_retries, hr, 10);
        // A failed result overrides whatever status the proxy wrote. This also makes a simulated
        // failure count when the proxy has in fact delivered a stream with status 0.
        if (FAILED(hr)) {
            status = 6;
            error = NGUtil::FormatHresult(hr);
        }
        // Written on every attempt, failed ones included, so the caller may rely on size only when
        // a stream comes back.
        if (size) *size = static_cast<int>(sizeOut);
        if (status == 0 && stream) return stream;
        if (status == 0) error = L"the proxy gave no stream";
        if (attempt < attempts) {
            VestralSleep(500);
            NPacsLoading::LogIfOn(
                NGEventLog::Warning, 13257,
                NGEventLog::CMessage(
                    L"retry %1 of GetStream request within imageProxyWrap, previous request failed: %2")
                    << attempt + 1 << error);
        }
    }
    NPacsLoading::LogIfOn(NGEventLog::Error, 13258,
                          NGEventLog::CMessage(L"could not get file from DX imageProxy: %1") << error);
    // The proxy's own error text goes to the log alone; the caller gets this fixed message.
    throw CGExceptionImageProxy(L"Data has expired / is not present");
}

// A missing or malformed size attribute leaves as a COM error, the other failures found here as
// CGExceptionImageProxy, so a caller has to expect both.
void CImageProxyWrap::SendImageX(IRequestImageProxy* client, IXMLDOMElement* imageRef, IXMLDOMElement* chunk) {
    const unsigned total = chunk ? SizeAttributeX(chunk, L"size") : SizeAttributeX(imageRef, L"dx:sz");
    // Without bytes or a block size there is no block to send: the image
    // cannot be copied, rather than going round the unsigned arithmetic.
    if (total == 0 || m_blockSize == 0) {
        NPacsLoading::LogIfOn(NGEventLog::Error, 13215,
                              NGEventLog::CMessage(L"could not send image from imageProxy: %1")
                                  << (total == 0 ? L"image size 0" : L"block size 0"));
        throw CGExceptionImageProxy(L"Data has expired / is not present");
    }
    // Stands outside the retry loop, so that the client hears the size once however often the
    // stream is requested.
    client->SetSize(static_cast<long>(total));
    // Subtracting 1 first makes an exact multiple end in a full block instead of an empty one. For
    // 600000 bytes in blocks of 262144 there are 3 blocks, the last of 75712; for 524288 bytes
    // there are 2, the last of 262144.
    const unsigned blocks = (total - 1) / m_blockSize + 1;
    const unsigned last = (total - 1) % m_blockSize + 1;
    std::vector<BYTE> buffer(blocks > 1 ? m_blockSize : last);
    // Counts the blocks that the client already has. It lives outside the attempts, so a retry
    // knows where to go on.
    unsigned delivered = 0;
    HRESULT hr = E_FAIL;
    const int attempts = std::abs(m_retries);
    for (int attempt = 0;; ++attempt) {
        if (attempt > attempts) {
            NPacsLoading::LogIfOn(NGEventLog::Error, 13215,
                                  NGEventLog::CMessage(L"could not send image from imageProxy: %1")
                                      << NGUtil::FormatHresult(hr));
            throw CGExceptionImageProxy(L"Data has expired / is not present");
        }
        // This call has retries of its own, and its exception ends SendImageX at once. With a
        // retry count of 2, up to 3 attempts here make up to 3 requests each, 9 in all.
        std::unique_ptr<ISequentialStream> stream = GetImageStreamX(imageRef, chunk, nullptr);
        for (unsigned j = 0; j < blocks; ++j) {
            const unsigned count = j + 1 == blocks ? last : m_blockSize;
            // A stream may give a block in pieces; one that ends early has
            // failed, so that no short block reaches the client.
            ULONG got = 0;
            while (got < count) {
                ULONG read = 0;
                hr = stream->Read(buffer.data() + got, count - got, &read);
                hr = FailOnRandom(m_retries, hr, 10);
                // A successful read of 0 bytes before the block is full means the stream ended
                // early. Without this line the loop would never leave.
                if (SUCCEEDED(hr) && read == 0) hr = E_FAIL;
                if (FAILED(hr)) break;
                got += read;
            }
            if (FAILED(hr)) break;
            // A new stream starts again at block 0, so blocks the client has are read and dropped.
            // If the third block fails, delivered is 2: the next attempt skips blocks 0 and 1 and
            // writes from block 2. The parts fit together only if the proxy gives the same bytes
            // for the same request.
            if (j == delivered) {
                client->Write(buffer.data(), got);
                ++delivered;
            }
        }
        // A failed read leaves both inner loops at once, so a success here means that all blocks
        // were read.
        if (SUCCEEDED(hr)) return;
        if (attempt < attempts) {
            VestralSleep(500);
            NPacsLoading::LogIfOn(
                NGEventLog::Warning, 13259,
                NGEventLog::CMessage(L"retry %1 of SendImage request within imageProxy (%2 blocks already "
                                     L"written to client), previous request failed: %3")
                    << attempt + 1 << delivered << NGUtil::FormatHresult(hr));
        }
    }
}
