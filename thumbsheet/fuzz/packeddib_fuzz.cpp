// libFuzzer target: any bytes handed over as a frame's thumbnail are read
// once as a packed DIB, and a picture that is accepted is drawn into a cell.
#include "thumbsheet/records.h"

#include "platform/ui/dc.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CPIStudyRec study(L"1.2.3", L"Study");
    study.AddSeries(L"1.2.3.4", L"Series");
    CPIImageRec* image = study.FindSeries(L"1.2.3.4")->AddImage(L"1.2.3.4.5", 1, L"", L"");
    CPIFrameRec* frame = image->GetFrame(0);
    frame->SetThumbnail(std::make_unique<std::vector<BYTE>>(data, data + size));
    if (const std::unique_ptr<CBitmap> picture = frame->ReadPicture()) {
        const CSize size = picture->GetSize();
        if (size != frame->GetPictureSize()) __builtin_trap();
        if (size.cx <= 0 || size.cy <= 0) __builtin_trap();
        CDC source, target;
        source.CreateCompatibleDC(nullptr);
        source.SelectObject(picture.get());
        CBitmap cell;
        cell.CreateBitmap(40, 30);
        target.CreateCompatibleDC(nullptr);
        target.SelectObject(&cell);
        target.SetStretchBltMode(COLORONCOLOR);
        target.StretchBlt(1, 1, 38, 28, &source, 0, 0, size.cx, size.cy, SRCCOPY);
    }
    return 0;
}
