// CImageProxyWrap: the PACS client's side of the image proxy, the plug-in
// that streams image and thumbnail bytes of the PACS. It sends the proxy
// imgread and thumbread requests, retries failed ones after a pause, and
// copies a whole image to a client block by block, a retry going on behind
// the blocks that the client already has. A negative retry count simulates
// failures of the proxy's answers and reads (for testing a site's set-up).
#pragma once

#include "archlink/loading/imageproxyapi.h"
#include "basecraft/exceptions.h"
#include "platform/xmldom.h"

#include <memory>

class CGExceptionImageProxy : public CGException {
public:
    explicit CGExceptionImageProxy(const CString& message) : CGException(message) {}
    CGExceptionImageProxy(const CGExceptionImageProxy&) = default;
    CGException* CreateCopy() const override { return new CGExceptionImageProxy(*this); }
};

// The receiver of SendImageX.
class IRequestImageProxy {
public:
    virtual ~IRequestImageProxy() = default;
    // One block of the image, in order.
    virtual void Write(const BYTE* data, unsigned count) = 0;
    // The image's total size, once before the first block.
    virtual void SetSize(long total) = 0;
};

class CImageProxyWrap {
public:
    // The machine value of the application key that names the plug-in file.
    static constexpr const wchar_t* kModuleValue = L"ImageProxyModule";

    CImageProxyWrap() = default;
    CImageProxyWrap(const CImageProxyWrap&) = delete;
    CImageProxyWrap& operator=(const CImageProxyWrap&) = delete;
    ~CImageProxyWrap();

    // Loads the plug-in named by the setting and initialises it; false
    // (logged) when there is none or it cannot be created.
    bool Init(unsigned blockSize, int retries, const CString& applicationData, const CString& logFolder);
    // Takes a proxy that is already made (a test's, or one found another way).
    void Init(std::unique_ptr<IImageProxy> proxy, unsigned blockSize, int retries);

    // The chunk may be null; size, when not null, gets what the proxy says.
    std::unique_ptr<ISequentialStream> GetImageStreamX(IXMLDOMNode* imageRef, IXMLDOMNode* chunk, int* size);
    std::unique_ptr<ISequentialStream> GetThumbStreamX(IXMLDOMNode* thumbRef, int* size);
    void SendImageX(IRequestImageProxy* client, IXMLDOMElement* imageRef, IXMLDOMElement* chunk);

    // The request templates, in the PACS vocabulary's namespace.
    static CString ImageReadTemplate();
    static CString ThumbReadTemplate();

private:
    std::unique_ptr<ISequentialStream> GetStreamX(IXMLDOMNode* request, int* size);
    std::unique_ptr<ISequentialStream> RequestX(const CString& templateText, IXMLDOMNode* first, IXMLDOMNode* second,
                                                int* size);

    std::unique_ptr<IImageProxy> m_proxy;
    unsigned m_blockSize = 0;
    int m_retries = 0;
};
