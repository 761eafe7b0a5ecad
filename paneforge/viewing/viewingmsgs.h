// The messages of the viewing manager's subjects: a study's data or
// stacks changed, studies or an image were selected, and the two
// key-image notifications that the modules send through the manager.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"

class CDImage;
class CDStudy;
class CVLayout;

// 1: the observers refresh the study; 2: its stacks were rebuilt.
enum EDataChange { dataChangeNone = 0, dataChangeRefresh = 1, dataChangeStacks = 2 };

struct CUIMsgStudyChanged {
    const CDStudy* m_study;
    EDataChange m_change;
};

struct CUIMsgSelectStudy {
    RG<CDStudy*> m_studies;
};

struct CUIMsgSelectImage {
    const CDImage* m_image;
    int m_frame;
    bool m_multiFrame;
    int m_reserved;
    bool m_flag;
};

struct CUIMsgKeyImageModeChanged {};
struct CUIMsgKeyNoteControls {};

// A hanging protocol was applied to the viewing area (the layout is kept
// alive for the observers; they include the layout's header to use it).
struct CUIMsgHangingProtocolApplied {
    ref_ptr<CVLayout> m_layout;
};
