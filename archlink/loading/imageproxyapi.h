// The interface between the PACS client and an image proxy plug-in: the
// module that streams the PACS's image and thumbnail bytes. A plug-in
// exports LvCreateImageProxy with C linkage; the client owns what it returns.
#pragma once

#include "platform/com.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>

// A stream that is read from start to end once.
class ISequentialStream {
public:
    virtual ~ISequentialStream() = default;
    // Up to count bytes into data, the number given into read (0 at the end).
    virtual HRESULT Read(void* data, ULONG count, ULONG* read) = 0;
};

class IImageProxy {
public:
    virtual ~IImageProxy() = default;
    // The stream that a PACS request (XML) names. Status 0: the stream is
    // valid; any other status: the request failed and error says why.
    virtual HRESULT GetStream(const CString& request, std::unique_ptr<ISequentialStream>* stream, long* size,
                              CString* error, long* status) = 0;
    virtual HRESULT Initialize(const CString& applicationData, const CString& logFolder) = 0;
};

// The export of a plug-in.
using LPFNCREATEIMAGEPROXY = IImageProxy* (*)();
inline constexpr char kCreateImageProxyEntry[] = "LvCreateImageProxy";
