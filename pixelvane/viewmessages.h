// Broadcasts of viewing events: CVMsgActiveViewingContext names the image
// context the user now works on (may be null); CVMsgWindowPresetsUpdate
// says that the window/level presets have changed. Made with new, then
// posted or sent; Send notifies the observers and deletes the message.
#pragma once

#include "basecraft/messages.h"

class CVImageContext;

class CVMsgActiveViewingContext : public TMsg<CVMsgActiveViewingContext> {
public:
    explicit CVMsgActiveViewingContext(CVImageContext* context) : m_context(context) {}
    CVMsgActiveViewingContext(const CVMsgActiveViewingContext&) = default;
    CVMsgActiveViewingContext& operator=(const CVMsgActiveViewingContext&) = default;

    CVImageContext* GetActiveViewingContext() const { return m_context; }

private:
    // Not owned: the sender keeps the context alive while the message travels.
    CVImageContext* m_context;
};

class CVMsgWindowPresetsUpdate : public TMsg<CVMsgWindowPresetsUpdate> {
public:
    CVMsgWindowPresetsUpdate() = default;
    CVMsgWindowPresetsUpdate(const CVMsgWindowPresetsUpdate&) = default;
    CVMsgWindowPresetsUpdate& operator=(const CVMsgWindowPresetsUpdate&) = default;
};
