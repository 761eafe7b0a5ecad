/*
 * Holds the content as a tree of studies, series, images and frames, in which each parent owns its
 * children through unique_ptr. Selection and cancelled requests are passed down the tree, and
 * lists of selected or highlighted items are gathered in tree order. Records tell an attached area
 * about changes and simply keep their state when there is none. A frame asks its area for a
 * thumbnail, checks the bytes that arrive by decoding them, keeps them packed, and decodes them
 * again when a bitmap is wanted.
 */
#include "thumbsheet/records.h"

#include "basecraft/strutil.h"
#include "platform/ui/gdi.h"
#include "platform/ui/packeddib.h"
#include "thumbsheet/localisation.h"
#include "thumbsheet/numtext.h"

#include <string>

namespace {

CString OrDefault(const CString& description, const wchar_t* id) {
    return description.IsEmpty() ? NPILocale::Translate(id) : description;
}

// A display mode applied to the visible flags of a list (a series' images,
// an image's frames). One and first-middle-last change nothing on an empty
// list, not even the mode stored.
template <class T>
void ApplyMode(const std::vector<std::unique_ptr<T>>& list, int mode, int* stored) {
    const std::size_t count = list.size();
    switch (mode) {
    case kModeOne:
    case kModeFirstMiddleLast:
        if (count == 0) return;
        // First-middle-last shows indices 0, 2 and 4 of five elements, and 0, 2 and 3 of four.
        // With one or two elements the positions coincide and each element is simply shown.
        for (std::size_t i = 0; i < count; ++i)
            list[i]->SetVisible(i == 0 || (mode == kModeFirstMiddleLast && (i == count / 2 || i == count - 1)));
        break;
    case kModeAll:
        for (const auto& element : list) element->SetVisible(true);
        break;
    // An unknown mode leaves before the store below, so flags and stored mode stay in step.
    default: return;
    }
    *stored = mode;
}

// Shows each n-th element from the first: n = 3 shows indices 0, 3 and 6 and stores 5. The caller
// must make sure that n is at least 1, as the modulo would otherwise divide by zero.
template <class T>
void ApplyOneOfN(const std::vector<std::unique_ptr<T>>& list, int n, int* stored) {
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->SetVisible(i % static_cast<std::size_t>(n) == 0);
    *stored = n + 2;
}

template <class T>
T* FindByUid(const std::vector<std::unique_ptr<T>>& list, const CString& uid) {
    for (const auto& element : list)
        if (element->GetUid() == uid) return element.get();
    return nullptr;
}

} // namespace

// Hashes UTF-16 units even where wchar_t has 32 bits, so a text hashes alike on both kinds of
// platform: U+1F600 is fed in as 0xD83D and 0xDE00. Overflow wraps, as the arithmetic is unsigned.
std::uint32_t PIUidHash(const CString& uid) {
    std::uint32_t h = 0;
    for (const wchar_t c : uid.Str()) {
        const auto unit = static_cast<std::uint32_t>(c);
        if (unit > 0xFFFF) {
            h = h * 33 + (0xD800 + ((unit - 0x10000) >> 10));
            h = h * 33 + (0xDC00 + ((unit - 0x10000) & 0x3FF));
        } else {
            h = h * 33 + unit;
        }
    }
    return h;
}

// Frames.

CPIFrameRec::CPIFrameRec(CPIImageRec* image, int number, const CString& caption)
    : m_pImage(image), m_nNumber(number), m_strCaption(caption) {}

// Gives null for missing bytes, for bytes that cannot be read as a packed DIB and for a bitmap
// that cannot be created. The caller owns the result.
std::unique_ptr<CBitmap> PIReadPicture(const std::vector<BYTE>* bytes) {
    NUi::CPixels pixels;
    if (!bytes || !NUi::ReadPackedDib(bytes->data(), bytes->size(), &pixels)) return nullptr;
    auto picture = std::make_unique<CBitmap>();
    if (!picture->CreateBitmap(pixels.width, pixels.height, 1, 32, pixels.Data())) return nullptr;
    return picture;
}

std::unique_ptr<CBitmap> CPIFrameRec::ReadPicture() const {
    return HasPicture() ? PIReadPicture(m_thumbnail.get()) : nullptr;
}

CPIFrameRec::~CPIFrameRec() {
    if (m_pArea) m_pArea->OnRecordGone();
}

// Asks the area once for a given size. A first call at 64 by 64 requests, a repeat does not, and a
// call at 128 by 128 requests again even if a picture is held. The bytes at hand are returned
// meanwhile, or null if there are none.
const std::vector<BYTE>* CPIFrameRec::GetThumbnail(int width, int height) {
    const bool sizeChanged = width != m_nRequestedWidth || height != m_nRequestedHeight;
    if (m_pArea && m_pArea->RequestsThumbnails() && ((!m_thumbnail && !m_bRequested) || sizeChanged)) {
        // The state is set before the call, so that a thumbnail delivered during it can clear the
        // flag without having it set again afterwards.
        m_bRequested = true;
        m_nRequestedWidth = width;
        m_nRequestedHeight = height;
        m_pArea->RequestThumbnail(width, height);
    }
    return m_thumbnail.get();
}

bool CPIFrameRec::SetThumbnail(std::unique_ptr<std::vector<BYTE>> bytes) {
    if (!bytes) return false;
    // Being handed the pointer the frame already owns must not lead to a second delete, so
    // ownership is given up and the picture's size and number stay as they are.
    if (bytes.get() == m_thumbnail.get()) {
        (void)bytes.release(); // already ours
    } else {
        // Bytes that are no picture we can draw are refused whole (and go
        // with the pointer): the frame keeps what it had and still waits.
        std::unique_ptr<CBitmap> picture = PIReadPicture(bytes.get());
        if (!picture) return false;
        static std::uint64_t s_pictures = 0; // (the user-interface thread's)
        m_thumbnail = std::move(bytes);
        m_pictureSize = picture->GetSize();
        // Counts accepted pictures across all frames, starting at 1, so a replaced picture gets a
        // number not used before.
        m_pictureNumber = ++s_pictures;
    }
    m_bRequested = false;
    if (m_pArea) m_pArea->Repaint();
    return true;
}

void CPIFrameRec::SetHighlighted(bool highlighted) {
    if (highlighted == m_bHighlighted) return;
    m_bHighlighted = highlighted;
    if (m_pArea) m_pArea->Repaint();
    CPISeriesRec* series = m_pImage->GetSeries();
    // In this mode just the image's first frame is visible, so the change may concern a frame that
    // is not shown; the series area is repainted as well.
    if (m_pImage->GetDisplayMode() == kModeOne && series->GetArea()) series->GetArea()->Repaint();
    series->RefreshSummaries();
}

// Images.

CPIImageRec::CPIImageRec(CPISeriesRec* series, const CString& uid, int frameCount, const CString& frames,
                         const CString& caption)
    : m_pSeries(series), m_strUid(uid), m_nUidHash(PIUidHash(uid)) {
    // Without a list the frames are numbered from 0 up to frameCount - 1. With a list frameCount
    // is ignored: "0,5,9" makes three frames with those numbers.
    if (frames.IsEmpty()) {
        for (int i = 0; i < frameCount; ++i) m_frames.push_back(std::make_unique<CPIFrameRec>(this, i, caption));
        return;
    }
    RG<CString> pieces;
    NGStrUtil::Split(&pieces, frames, L",");
    for (int i = 0; i < pieces.GetSize(); ++i)
        m_frames.push_back(std::make_unique<CPIFrameRec>(this, NPIText::LeadingInt(pieces[i]), caption));
}

CPIFrameRec* CPIImageRec::GetFrame(int index) const {
    return index >= 0 && index < GetFrameCount() ? m_frames[static_cast<std::size_t>(index)].get() : nullptr;
}

// Searches by frame number, not by index: for the list "0,5,9", number 5 is the frame at index 1.
// Of duplicates the first is found.
CPIFrameRec* CPIImageRec::FindFrame(int number) const {
    for (const auto& frame : m_frames)
        if (frame->GetNumber() == number) return frame.get();
    return nullptr;
}

bool CPIImageRec::HasHighlightedFrame() const {
    for (const auto& frame : m_frames)
        if (frame->IsHighlighted()) return true;
    return false;
}

void CPIImageRec::SetDisplayMode(int mode) { ApplyMode(m_frames, mode, &m_nDisplayMode); }

void CPIImageRec::SetOneOfN(int n) {
    // Values below 1 are ignored, which keeps zero out of the modulo.
    if (n >= 1) ApplyOneOfN(m_frames, n, &m_nDisplayMode);
}

// Goes from one to first-middle-last, then to all and back to one. A one-of-n mode also goes to
// all.
void CPIImageRec::CycleDisplayMode() {
    SetDisplayMode(m_nDisplayMode == kModeOne   ? kModeFirstMiddleLast
                   : m_nDisplayMode == kModeAll ? kModeOne
                                                : kModeAll);
}

void CPIImageRec::AppendHighlightedFrames(RG<CString>* list) const {
    // The entry carries the index, not the frame number, so frame 5 of "0,5,9" is listed as the
    // UID followed by "/1".
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i]->IsHighlighted()) list->Add(m_strUid + L"/" + CString::FromUtf8(std::to_string(i)));
}

void CPIImageRec::CancelRequests() {
    for (const auto& frame : m_frames) frame->CancelRequest();
}

// Series.

CPISeriesRec::CPISeriesRec(CPIStudyRec* study, const CString& uid, const CString& description)
    : m_pStudy(study), m_strUid(uid), m_strDescription(OrDefault(description, L"idsSeries")) {}

CPISeriesRec::~CPISeriesRec() {
    if (m_pArea) m_pArea->OnRecordGone();
}

CPIImageRec* CPISeriesRec::GetImage(int index) const {
    return index >= 0 && index < GetImageCount() ? m_images[static_cast<std::size_t>(index)].get() : nullptr;
}

CPIImageRec* CPISeriesRec::AddImage(const CString& uid, int frameCount, const CString& frames,
                                    const CString& description) {
    // Duplicate UIDs are not refused here. The vector holds pointers, so image addresses handed
    // out earlier stay valid when it grows.
    m_images.push_back(std::make_unique<CPIImageRec>(this, uid, frameCount, frames, description));
    return m_images.back().get();
}

CPIImageRec* CPISeriesRec::FindImage(const CString& uid) const {
    const std::uint32_t hash = PIUidHash(uid);
    // The hash spares most full text comparisons; the UID is still compared because different UIDs
    // can share a hash.
    for (const auto& image : m_images)
        if (image->GetUidHash() == hash && image->GetUid() == uid) return image.get();
    return nullptr;
}

int CPISeriesRec::IndexOfImage(const CPIImageRec* image) const {
    for (std::size_t i = 0; i < m_images.size(); ++i)
        if (m_images[i].get() == image) return static_cast<int>(i);
    return -1;
}

void CPISeriesRec::RemoveAllImages() { m_images.clear(); }

void CPISeriesRec::SetDescription(const CString& description) {
    m_strDescription = description;
    if (m_pArea) m_pArea->UpdateHeader();
}

void CPISeriesRec::SetDisplayMode(int mode) {
    // Collapsing is a flag of its own, so the stored display mode survives it.
    if (mode == kModeCollapsed) {
        SetCollapsed(true);
        return;
    }
    ApplyMode(m_images, mode, &m_nDisplayMode);
    if (m_pArea) m_pArea->FireDisplayMode(m_strUid, mode);
}

void CPISeriesRec::SetOneOfN(int n) {
    if (n < 1) return;
    ApplyOneOfN(m_images, n, &m_nDisplayMode);
    if (m_pArea) m_pArea->FireDisplayMode(m_strUid, n + 2);
}

// Steps 1, 2, 3 and back to 1. One-of-n modes are stored as n + 2, so one of two, stored as 4,
// continues with 2.
void CPISeriesRec::CycleDisplayMode() { SetDisplayMode(m_nDisplayMode % 3 + 1); }

void CPISeriesRec::SetCollapsed(bool collapsed) {
    if (collapsed == m_bCollapsed) return;
    m_bCollapsed = collapsed;
    // On expanding, the area is given the mode that was stored all along.
    if (m_pArea) m_pArea->FireDisplayMode(m_strUid, collapsed ? kModeCollapsed : m_nDisplayMode);
}

void CPISeriesRec::SetHighlighted(bool highlighted) {
    if (highlighted == m_bHighlighted) return;
    m_bHighlighted = highlighted;
    if (m_pArea) m_pArea->Repaint();
}

void CPISeriesRec::SelectAllImages(bool selected) {
    for (const auto& image : m_images) image->SetSelected(selected);
}

void CPISeriesRec::AppendSelectedImages(RG<CString>* list) const {
    for (const auto& image : m_images)
        if (image->IsSelected()) list->Add(image->GetUid());
}

void CPISeriesRec::AppendHighlighted(RG<CString>* list) const {
    if (m_bHighlighted) list->Add(m_strUid);
    for (const auto& image : m_images) image->AppendHighlightedFrames(list);
}

void CPISeriesRec::CancelRequests() {
    for (const auto& image : m_images) image->CancelRequests();
}

void CPISeriesRec::RefreshSummaries() {
    if (m_pArea) m_pArea->RepaintSummaries();
}

// Studies.

CPIStudyRec::CPIStudyRec(const CString& uid, const CString& description)
    : m_strUid(uid), m_strDescription(OrDefault(description, L"idsStudy")) {}

CPIStudyRec::~CPIStudyRec() {
    // Series go first, so their areas and those of their frames hear of it before the study's own
    // area does. Left to member destruction, this would happen after the body.
    m_series.clear();
    if (m_pArea) m_pArea->OnRecordGone();
}

CPISeriesRec* CPIStudyRec::GetSeries(int index) const {
    return index >= 0 && index < GetSeriesCount() ? m_series[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CPIStudyRec::AddSeries(const CString& uid, const CString& description) {
    // A UID already present in the study is refused, and the existing series keeps its description
    // and images.
    if (FindSeries(uid)) return false;
    m_series.push_back(std::make_unique<CPISeriesRec>(this, uid, description));
    return true;
}

CPISeriesRec* CPIStudyRec::FindSeries(const CString& uid) const { return FindByUid(m_series, uid); }

CPIImageRec* CPIStudyRec::FindImage(const CString& uid) const {
    for (const auto& series : m_series)
        if (CPIImageRec* image = series->FindImage(uid)) return image;
    return nullptr;
}

bool CPIStudyRec::RemoveSeries(const CString& uid) {
    for (auto it = m_series.begin(); it != m_series.end(); ++it)
        if ((*it)->GetUid() == uid) {
            // Erasing destroys the series and its images and invalidates the iterator, so the loop
            // must end here.
            m_series.erase(it);
            return true;
        }
    return false;
}

void CPIStudyRec::RemoveAllSeries() { m_series.clear(); }

void CPIStudyRec::SetDescription(const CString& description) {
    m_strDescription = description;
    if (m_pArea) m_pArea->UpdateHeader();
}

void CPIStudyRec::SelectAllImages(bool selected) {
    for (const auto& series : m_series) series->SelectAllImages(selected);
}

void CPIStudyRec::AppendSelectedImages(RG<CString>* list) const {
    for (const auto& series : m_series) series->AppendSelectedImages(list);
}

void CPIStudyRec::AppendHighlighted(RG<CString>* list) const {
    for (const auto& series : m_series) series->AppendHighlighted(list);
}

void CPIStudyRec::CancelRequests() {
    for (const auto& series : m_series) series->CancelRequests();
}
