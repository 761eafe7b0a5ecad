// CVImageMgr: the subject through which the user interface announces that an
// image context is shown or hidden and that one became active; the viewing
// manager derives from it.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/refobject.h"
#include "basecraft/rgr.h"
#include "pixelvane/imagecontext.h"

class CDImage;
class CGUID;

struct CVMsgImageShown {
    ref_ptr<CVImageContext> context;
    bool shown;
};

struct CVMsgImageActive {
    bool active;
    CDImage* image;
    int frame;
};

class CVImageMgr : public TSubject<CVMsgImageShown>, public TSubject<CVMsgImageActive> {
public:
    CVImageMgr() = default;
    CVImageMgr(const CVImageMgr&) = delete;
    CVImageMgr& operator=(const CVImageMgr&) = delete;
    virtual ~CVImageMgr();

    using TSubject<CVMsgImageShown>::AttachObserver;
    using TSubject<CVMsgImageActive>::AttachObserver;
    using TSubject<CVMsgImageShown>::DetachObserver;
    using TSubject<CVMsgImageActive>::DetachObserver;

    // Nothing for a null context.
    void NotifyShowImage(const ref_ptr<CVImageContext>& context, bool shown);
    // The active image and frame follow the context; nothing for a null
    // context or one without an image.
    void NotifyActivateImage(const ref_ptr<CVImageContext>& context, bool active);

    CDImage* GetActiveImage() const { return m_activeImage; }
    int GetActiveFrame() const { return m_activeFrame; }
    // The active image has the SOP Instance UID (and shows the frame).
    bool IsActive(const CGUID& uid) const;
    bool IsActive(const CGUID& uid, int frame) const;

    // A flag kept for the user interface.
    void EnableFlipRotatePixelData(bool enable) { m_flipRotate = enable; }
    bool IsFlipRotatePixelDataEnabled() const { return m_flipRotate; }

private:
    CDImage* m_activeImage = nullptr;
    int m_activeFrame = -1;
    bool m_flipRotate = false;
    RGR<CVImageContext> m_contexts;
};
