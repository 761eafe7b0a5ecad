// GDI value types that drawing and image code pass around: colour-table
// entries and the header of a device-independent bitmap, laid out as the
// Windows structures of the same names, and the flags of text drawing.
#pragma once

#include "platform/geometry.h"
#include "platform/types.h"

// One palette entry: blue, green, red and a reserved byte, as stored in files.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
    friend bool operator==(const RGBQUAD& a, const RGBQUAD& b) {
        return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
               a.rgbReserved == b.rgbReserved;
    }
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative for rows stored top row first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

constexpr DWORD BI_RGB = 0;

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// Text alignment.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;

// DrawText formats.
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_EXPANDTABS = 0x40;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr UINT DT_EDITCONTROL = 0x2000;

// StretchDIBits.
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int GDI_ERROR = -1;

// GetDeviceCaps indexes.
constexpr int HORZSIZE = 4; // printable width in millimetres
constexpr int VERTSIZE = 6; // printable height in millimetres
constexpr int HORZRES = 8; // printable width in device pixels
constexpr int VERTRES = 10; // printable height in device pixels
constexpr int BITSPIXEL = 12; // bits per pixel
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24; // entries of the device's colour table; -1 above 8 bits
constexpr int RASTERCAPS = 38;
constexpr int RC_PALETTE = 0x0100; // the device shows palette indices
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int SIZEPALETTE = 104; // entries of the system palette of a palette device
constexpr int LOGPIXELSX = 88; // device pixels per inch
constexpr int LOGPIXELSY = 90;
constexpr int VREFRESH = 116; // a screen's refresh rate in Hz
constexpr int PHYSICALWIDTH = 110; // paper width in device pixels
constexpr int PHYSICALHEIGHT = 111;
