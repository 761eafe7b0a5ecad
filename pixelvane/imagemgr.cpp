#include "pixelvane/imagemgr.h"

#include "basecraft/guid.h"
#include "modelcore/image.h"

CVImageMgr::~CVImageMgr() = default;

void CVImageMgr::NotifyShowImage(const ref_ptr<CVImageContext>& context, bool shown) {
    if (!context) return;
    TSubject<CVMsgImageShown>::NotifyObservers(CVMsgImageShown{context, shown});
}

void CVImageMgr::NotifyActivateImage(const ref_ptr<CVImageContext>& context, bool active) {
    if (!context || !context->GetImage()) return;
    m_activeImage = active ? context->GetImage() : nullptr;
    m_activeFrame = active ? context->GetFrameIndex() : -1;
    TSubject<CVMsgImageActive>::NotifyObservers(CVMsgImageActive{active, context->GetImage(), context->GetFrameIndex()});
}

bool CVImageMgr::IsActive(const CGUID& uid) const { return m_activeImage && m_activeImage->GetInstanceUID() == uid; }

bool CVImageMgr::IsActive(const CGUID& uid, int frame) const { return IsActive(uid) && m_activeFrame == frame; }
