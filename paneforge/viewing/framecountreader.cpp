#include "paneforge/viewing/framecountreader.h"

#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"

namespace {

// An idle pass reads for this long: the screen stays responsive while a
// large study's headers are read.
constexpr std::chrono::milliseconds kBudget{5};

} // namespace

CFrameCountReader::CFrameCountReader(const CDStudy* study, std::function<void()> recount)
    : m_study(study), m_recount(std::move(recount)) {}

CFrameCountReader::~CFrameCountReader() { Detach(); }

void CFrameCountReader::SetUnread(std::vector<SImage> images) {
    m_unread = std::move(images);
    m_next = 0;
    m_multiFrame = false;
    if (HasUnread() && m_started)
        Attach();
    else
        Detach();
}

void CFrameCountReader::Start() {
    m_started = true;
    if (HasUnread()) Attach();
}

void CFrameCountReader::ReadAll() {
    Read(std::chrono::steady_clock::duration::max());
    Finish();
}

void CFrameCountReader::OnNotify(const CGMsgIdle&) {
    Read(kBudget);
    if (!HasUnread()) Finish();
}

void CFrameCountReader::Read(std::chrono::steady_clock::duration budget) {
    const auto start = std::chrono::steady_clock::now();
    // The study may change between passes, never during one.
    m_series = nullptr;
    while (HasUnread()) {
        if (const CDImage* image = Find(m_unread[m_next++])) m_multiFrame |= image->GetFrameCount() != 1;
        if (std::chrono::steady_clock::now() - start >= budget) break;
    }
}

const CDImage* CFrameCountReader::Find(const SImage& wanted) {
    // The study may have changed since the list was made: the place is a
    // guess that the UIDs confirm, else the image is looked up.
    if (!m_series || !(m_series->GetInstanceUID() == wanted.series)) m_series = m_study->FindSeries(wanted.series);
    if (!m_series) return nullptr;
    if (wanted.index >= 0 && wanted.index < m_series->GetImageCount()) {
        const CDImage* image = m_series->GetImage(wanted.index);
        if (image->GetInstanceUID() == wanted.image) return image;
    }
    return m_series->FindImage(wanted.image, false);
}

void CFrameCountReader::Finish() {
    Detach();
    m_unread.clear();
    m_next = 0;
    if (!m_multiFrame) return;
    m_multiFrame = false;
    // Last: the owner may hand in a new list.
    m_recount();
}

void CFrameCountReader::Attach() {
    if (m_attached) return;
    CGMsgIdle::AttachObserver(this);
    m_attached = true;
}

void CFrameCountReader::Detach() {
    if (!m_attached) return;
    CGMsgIdle::DetachObserver(this);
    m_attached = false;
}
