// The messages a viewport sends: it was painted or refreshed, the study it
// shows changed, it was double-clicked (for a collecting dialog). Each is
// made with new and delivered by Send. Its resize is told to the modules
// through framework/menumsgs.h.
#pragma once

#include "basecraft/messages.h"

class CDStudy;
class CUIDeskTop;
class CUIViewport;
class CVImageContext;

class CUIMsgViewportUpdated : public TMsg<CUIMsgViewportUpdated> {
public:
    explicit CUIMsgViewportUpdated(CUIViewport* viewport) : m_viewport(viewport) {}
    CUIViewport* GetViewport() const { return m_viewport; }

private:
    CUIViewport* m_viewport;
};

class CMsgNewStudy : public TMsg<CMsgNewStudy> {
public:
    CMsgNewStudy(CUIViewport* viewport, CDStudy* study, CDStudy* previous)
        : m_viewport(viewport), m_study(study), m_previous(previous) {}
    CUIViewport* GetViewport() const { return m_viewport; }
    CDStudy* GetStudy() const { return m_study; }
    CDStudy* GetPreviousStudy() const { return m_previous; }

private:
    CUIViewport* m_viewport;
    CDStudy* m_study;
    CDStudy* m_previous;
};

class CMsgDblClick : public TMsg<CMsgDblClick> {
public:
    // desktop: the one of the viewport that was double-clicked.
    explicit CMsgDblClick(CVImageContext* context, CUIDeskTop* desktop = nullptr)
        : m_context(context), m_desktop(desktop) {}
    CVImageContext* GetImageContext() const { return m_context; }
    CUIDeskTop* GetDeskTop() const { return m_desktop; }

private:
    CVImageContext* m_context; // kept alive by the sender while it travels
    CUIDeskTop* m_desktop;
};
