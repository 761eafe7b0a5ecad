// CVCineContext: the cine state of one viewport -- the frames played (one
// image context each), the current one, which take part and the range they
// span, speed, direction and pause -- and CVMsgCineContext, which announces
// each change to the user interface. All of it lives on the window's thread.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/ostreltick.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "pixelvane/orient.h"
#include "platform/types.h"

#include <atomic>

class CDImage;
class CDSeries;
class CVCineCmd;
class CVCineContext;
class CVImageContext;
class CVViewport;

class CVMsgCineContext : public TMsg<CVMsgCineContext> {
public:
    enum EType : int { eCineChanged = 0, eFrameChanged = 1 };

    CVMsgCineContext(EType type, CVCineContext* context);
    ~CVMsgCineContext() override;
    CVMsgCineContext(const CVMsgCineContext&) = delete;
    CVMsgCineContext& operator=(const CVMsgCineContext&) = delete;

    EType GetType() const { return m_type; }
    CVCineContext* GetCineContext() const { return m_context; }

private:
    EType m_type;
    CVCineContext* m_context; // counted
};

class CVCineContext {
public:
    explicit CVCineContext(CVViewport* viewport);
    CVCineContext(const CVCineContext&) = delete;
    CVCineContext& operator=(const CVCineContext&) = delete;

    long AddRef() const;
    long Release() const;

    // The frames of a multi-frame image sharing the render context of the
    // viewport's current image context; nothing for a null image.
    void Init(CDImage* image, int current);
    // Given frames (the images of a series, say); current null: the first.
    void Init(const RGR<CVImageContext>& frames, CVImageContext* current);
    void InsertFrame(int index, CVImageContext* frame);
    // The range keeps to the frames that remain.
    void RemoveFrame(int index);

    int GetFrameCount() const { return m_frames.GetSize(); }
    CVImageContext* GetFrame(int index) const;
    CVImageContext* GetCurrentFrame() const { return GetFrame(m_currentFrame); }
    int GetCurrentFrameIndex() const { return m_currentFrame; }
    const RGR<CVImageContext>& GetRGRImageContext() const { return m_frames; }
    CVImageContext* GetImageContextViewport() const;
    bool IsCineMultiSeries() const { return m_bMultiSeries; }
    bool GetSubtract() const { return m_bSubtract; }

    // Clamped into the frames; shows the frame unless it is already current
    // (frame 0 is shown again each time).
    virtual void SetCurrentFrameIndex(int index);
    // The next selected frame inside the range in playing order, then the
    // frames after it are fetched ahead. Called for each frame message.
    void StepCurrentFrameIndex();

    void SetFrameMinMax(int first, int last);
    void GetFrameMinMax(int* first, int* last) const;

    void SelectFrame(int index, bool select);
    // Inside the range and flagged.
    bool IsFrameSelected(int index) const;
    bool HasSelectedFrames() const;

    // Frames per second, 1 to 200; other values give 4. Takes effect at once.
    void SetSpeed(int speed);
    int GetSpeed() const { return m_speed; }
    void SetRecommendedSpeed(const CDImage* image);
    double GetActualSpeed() const { return m_actualSpeed; }

    void SetDirection(EVCineDir direction);
    EVCineDir GetDirection() const;

    void SetPaused(bool paused);
    bool IsCinePaused() const { return m_pCineCmd == nullptr; }
    void StopCine();

    virtual void SetSubtract(bool subtract);

    // The first run of frames of the series; -1 and -1 when none.
    void GetSeriesIndex(const CDSeries* series, int* first, int* last) const;

protected:
    virtual ~CVCineContext();

private:
    void InitCommon(int index);
    int StepFrameIndex(bool* forward, int index) const;
    void ResetActualSpeedInfo();
    void UpdateActualSpeed();
    void SendMsg(CVMsgCineContext::EType type);
    void ReleaseCommand();

    CVViewport* m_pViewport;
    mutable std::atomic<long> m_refs{0};
    bool m_bForward = true;
    bool m_bSweep = false;
    CVCineCmd* m_pCineCmd = nullptr; // counted
    RGR<CVImageContext> m_frames;
    RG<BYTE> m_selection;
    int m_speed = 0;
    int m_currentFrame = 0;
    int m_rangeFirst = 0;
    int m_rangeLast = 0;
    bool m_bMultiSeries = false;
    double m_actualSpeed = 0;
    int m_framesCounted = 0;
    COstrelTick m_lastMeasurement;
    bool m_bSubtract = false;
};
