// CFrameCountReader: reads, in the idle passes of the message loop once an
// image of the study has been painted, the frame counts that the study's
// stacks were cut without: those only an image's file can tell (no
// DICOMDIR record gave them, no header has been read yet). Opening a study
// then reads no header per image before its first image is on the screen.
// When the list is read and a count other than one was among it, the
// owner is told, to cut the stacks again.
#pragma once

#include "basecraft/appmessages.h"
#include "basecraft/guid.h"

#include <chrono>
#include <functional>
#include <vector>

class CDImage;
class CDSeries;
class CDStudy;

class CFrameCountReader : public TIObserver<CGMsgIdle> {
public:
    // The images are looked up in the study when they are read: one that
    // has left it meanwhile is passed over.
    CFrameCountReader(const CDStudy* study, std::function<void()> recount);
    ~CFrameCountReader();
    CFrameCountReader(const CFrameCountReader&) = delete;
    CFrameCountReader& operator=(const CFrameCountReader&) = delete;

    // An image whose count is to be read: its place in the study when the
    // list was made, and its UIDs, which tell whether it is still there.
    struct SImage {
        CGUID series;
        CGUID image;
        int index = 0;
    };
    // The images whose counts are to be read, in place of those not read
    // yet; idle time is asked for while any is left, once started.
    void SetUnread(std::vector<SImage> images);
    bool HasUnread() const { return m_next < m_unread.size(); }
    // An image of the study has been painted: reading may start, now and
    // for every later list.
    void Start();
    // Reads what is left at once, then tells the owner as an idle pass
    // would (for callers that need every count now).
    void ReadAll();

    // Reads for a few milliseconds; the last pass tells the owner.
    void OnNotify(const CGMsgIdle& idle) override;

private:
    // Reads until the list ends or the budget is spent.
    void Read(std::chrono::steady_clock::duration budget);
    // The image if the study still holds it.
    const CDImage* Find(const SImage& image);
    // Once the list is read: detached, and the owner told when needed.
    void Finish();
    void Attach();
    void Detach();

    const CDStudy* m_study;
    std::function<void()> m_recount;
    std::vector<SImage> m_unread;
    std::size_t m_next = 0;
    bool m_multiFrame = false;
    bool m_started = false;
    // The series of the last image found in this pass: a series' images
    // come together.
    const CDSeries* m_series = nullptr;
    bool m_attached = false;
};
