// Drawing with the Qt backend offscreen, read back pixel by pixel.
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/winapp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

// Runs Qt once per suite on the offscreen platform and gives tests a 32-bit surface to draw on and
// read back. The environment is set before the backend is installed, because Qt reads it at start.
// The application in s_app is shared by the suite and deleted only after the backend is removed.
class PIQt : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string runtime = std::filesystem::temp_directory_path() / "lv-thumbsheet-qt-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // The last argument 0 keeps a runtime directory the caller has already set.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        s_app = new CWinApp(L"thumbsheet qt test");
        ASSERT_TRUE(NUi::InstallQtBackend(s_app));
    }
    static void TearDownTestSuite() {
        NUi::RemoveQtBackend();
        delete s_app;
    }
    static inline CWinApp* s_app = nullptr;
};

// A memory context with its own bitmap.
struct CPISurface {
    CDC dc;
    CBitmap bitmap;
    CPISurface(int width, int height, COLORREF fill) {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, fill);
    }
    // The bounds of the pixels inside r that are not of colour c.
    CRect InkBounds(const CRect& r, COLORREF c) const {
        // Starts inside out, so with no ink the result has left = r.right and right = r.left.
        CRect ink(r.right, r.bottom, r.left, r.top);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (dc.GetPixel(x, y) != c) {
                    ink.left = std::min<LONG>(ink.left, x), ink.top = std::min<LONG>(ink.top, y);
                    // Right and bottom are exclusive: a single pixel at x = 3 gives left 3, right
                    // 4.
                    ink.right = std::max<LONG>(ink.right, x + 1), ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
        return ink;
    }
};
