// IPrinterDevice: what the print module implements for one printer handle.
// Shared by the forwarding side in LvPlatform and the Qt side in the print
// module; nothing else includes it.
#pragma once

#include "platform/printing.h"

namespace NPlat {

class IPrinterDevice {
public:
    virtual ~IPrinterDevice() = default;

    virtual CString GetPrinterName() const = 0;

    virtual int StartDoc(const CString& documentName, const CString& outputFile) = 0;
    virtual int EndDoc() = 0;
    virtual int AbortDoc() = 0;
    virtual int StartPage() = 0;
    virtual int EndPage() = 0;
    virtual int GetDeviceCaps(int index) = 0;
    virtual int SetMapMode(int mode) = 0;
    virtual void SetWindow(int x, int y, int cx, int cy) = 0;
    virtual void SetViewport(int x, int y, int cx, int cy) = 0;
    virtual void GetWindow(int* x, int* y, int* cx, int* cy) const = 0;
    virtual void GetViewport(int* x, int* y, int* cx, int* cy) const = 0;
    virtual int DrawText(const CString& text, RECT* rect, UINT format) = 0;
    virtual bool Line(int x0, int y0, int x1, int y1) = 0;
    virtual int StretchDIBits(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                              const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) = 0;
};

} // namespace NPlat

// The one export of the print module: a device for the printer name, or
// null with the last error set.
extern "C" NPlat::IPrinterDevice* LvCreatePrinterDevice(const CString& printerName);
using LvCreatePrinterDeviceFn = NPlat::IPrinterDevice* (*)(const CString&);

// The second export: the CUPS queues and the default one (empty for none).
extern "C" void LvListPrinters(std::vector<CString>* names, CString* defaultName);
using LvListPrintersFn = void (*)(std::vector<CString>*, CString*);
