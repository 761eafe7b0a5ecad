// The forwarding side of printing: loads the print module on first use and
// hands each device-context call to the printer's device.
#include "platform/printing.h"

#include "platform/lasterror.h"
#include "platform/module.h"
#include "platform/printing_device.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace NPlat {

namespace {

struct CPrintModule {
    LvCreatePrinterDeviceFn create = nullptr;
    LvListPrintersFn list = nullptr;
};

const CPrintModule& PrintModule() {
    static std::once_flag s_once;
    static CPrintModule s_module;
    static int s_error = 0;
    std::call_once(s_once, [] {
        // The module lies beside this library.
        CString dir = GetModuleFileNameOfAddress(reinterpret_cast<const void*>(&PrintModule));
        const int slash = dir.ReverseFind(L'/');
        dir = slash >= 0 ? dir.Left(slash + 1) : CString();
        HINSTANCE module = LoadLibrary(dir + L"libLvPlatformPrint.so");
        if (module) {
            s_module.create =
                reinterpret_cast<LvCreatePrinterDeviceFn>(GetProcAddress(module, "LvCreatePrinterDevice"));
            s_module.list = reinterpret_cast<LvListPrintersFn>(GetProcAddress(module, "LvListPrinters"));
        }
        if (!s_module.create || !s_module.list) s_module = CPrintModule(), s_error = ELIBACC;
    });
    if (!s_module.create) SetLastError(static_cast<DWORD>(s_error));
    return s_module;
}

LvCreatePrinterDeviceFn LoadPrintModule() { return PrintModule().create; }

} // namespace

HDC CreatePrinterDC(const CString& printerName) {
    const LvCreatePrinterDeviceFn create = LoadPrintModule();
    return create ? create(printerName) : nullptr;
}

bool DeleteDC(HDC printer) {
    delete printer;
    return printer != nullptr;
}

CString GetPrinterName(HDC printer) { return printer ? printer->GetPrinterName() : CString(); }

CString GetDefaultPrinterName() {
    for (const char* variable : {"LPDEST", "PRINTER"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return CString::FromUtf8(value);
    }
    const LvListPrintersFn list = PrintModule().list;
    if (!list) return CString();
    std::vector<CString> names;
    CString name;
    list(&names, &name);
    return name;
}

std::vector<CString> EnumPrinterNames() {
    std::vector<CString> names;
    CString name;
    if (const LvListPrintersFn list = PrintModule().list) list(&names, &name);
    return names;
}

bool IsPrintServerUnavailable(DWORD error) {
    return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH || error == ETIMEDOUT ||
           error == EHOSTDOWN || error == ENETDOWN;
}

bool IsPrintAccessDenied(DWORD error) { return error == EACCES || error == EPERM; }

bool CPrinterDC::Attach(HDC printer) {
    if (m_hDC || !printer) return false;
    m_hDC = printer;
    return true;
}

HDC CPrinterDC::Detach() {
    HDC printer = m_hDC;
    m_hDC = nullptr;
    return printer;
}

// Calls on a detached object fail as GDI calls on a null handle do.
#define LV_REQUIRE_DC(failure)                                                                                         \
    if (!m_hDC) {                                                                                                      \
        SetLastError(EBADF);                                                                                           \
        return failure;                                                                                                \
    }

int CPrinterDC::StartDoc(const CString& documentName, const CString& outputFile) {
    LV_REQUIRE_DC(0);
    return m_hDC->StartDoc(documentName, outputFile);
}

int CPrinterDC::EndDoc() {
    LV_REQUIRE_DC(0);
    return m_hDC->EndDoc();
}

int CPrinterDC::AbortDoc() {
    LV_REQUIRE_DC(0);
    return m_hDC->AbortDoc();
}

int CPrinterDC::StartPage() {
    LV_REQUIRE_DC(0);
    return m_hDC->StartPage();
}

int CPrinterDC::EndPage() {
    LV_REQUIRE_DC(0);
    return m_hDC->EndPage();
}

int CPrinterDC::GetDeviceCaps(int index) const {
    LV_REQUIRE_DC(0);
    return m_hDC->GetDeviceCaps(index);
}

int CPrinterDC::SetMapMode(int mode) {
    LV_REQUIRE_DC(0);
    return m_hDC->SetMapMode(mode);
}

void CPrinterDC::SetWindowOrg(int x, int y) {
    if (!m_hDC) return;
    int ox, oy, cx, cy;
    m_hDC->GetWindow(&ox, &oy, &cx, &cy);
    m_hDC->SetWindow(x, y, cx, cy);
}

void CPrinterDC::SetWindowExt(int cx, int cy) {
    if (!m_hDC) return;
    int ox, oy, ocx, ocy;
    m_hDC->GetWindow(&ox, &oy, &ocx, &ocy);
    m_hDC->SetWindow(ox, oy, cx, cy);
}

void CPrinterDC::SetViewportOrg(int x, int y) {
    if (!m_hDC) return;
    int ox, oy, cx, cy;
    m_hDC->GetViewport(&ox, &oy, &cx, &cy);
    m_hDC->SetViewport(x, y, cx, cy);
}

void CPrinterDC::SetViewportExt(int cx, int cy) {
    if (!m_hDC) return;
    int ox, oy, ocx, ocy;
    m_hDC->GetViewport(&ox, &oy, &ocx, &ocy);
    m_hDC->SetViewport(ox, oy, cx, cy);
}

// Text is always aligned at its left top corner.
UINT CPrinterDC::SetTextAlign(UINT) { return TA_LEFT | TA_TOP; }

int CPrinterDC::DrawText(const CString& text, RECT* rect, UINT format) {
    LV_REQUIRE_DC(0);
    return rect ? m_hDC->DrawText(text, rect, format) : 0;
}

void CPrinterDC::MoveTo(int x, int y) { m_current = POINT{x, y}; }

bool CPrinterDC::LineTo(int x, int y) {
    LV_REQUIRE_DC(false);
    const bool drawn = m_hDC->Line(m_current.x, m_current.y, x, y);
    m_current = POINT{x, y};
    return drawn;
}

int CPrinterDC::StretchDIBits(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                              const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    LV_REQUIRE_DC(GDI_ERROR);
    return m_hDC->StretchDIBits(x, y, width, height, srcX, srcY, srcWidth, srcHeight, bits, info, usage, rop);
}

#undef LV_REQUIRE_DC

} // namespace NPlat
