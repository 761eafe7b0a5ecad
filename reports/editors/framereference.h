// The message a report page posts when one of its links is clicked, and the
// reading of the frame references ("frameref:<UID>[:<frame number>]") that
// let a link name an image and one of its frames.
#pragma once

#include "basecraft/messages.h"
#include "platform/cstring.h"

class CGUID;

class CMsgNotifyClick : public TMsg<CMsgNotifyClick> {
public:
    explicit CMsgNotifyClick(CString url) : m_url(std::move(url)) {}

    const CString& GetURL() const { return m_url; }

    // True for a frame reference, with the UID as written (blanks around it
    // dropped, no check of its form) and the frame counted from 0. A link of
    // another kind: false with an empty error text and nothing logged; a
    // malformed reference: false with the text to show, logged (31743 for
    // the parts, 31744 for the frame number).
    bool ParseFrameReference(CGUID* uid, int* frameIndex, CString* error) const;

private:
    CString m_url;
};
