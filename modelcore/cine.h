// CDCine: how a multi-frame image is played: forward and backward or
// looped, the range of frames between the trims, and the recommended rate.
#pragma once

class CDDicomIOD;

class CDCine {
public:
    // False when the object has no frames (Number of Frames below 1).
    bool ReadFrom(const CDDicomIOD* object);

    // Played forward and backward rather than looped.
    bool m_sweep = false;
    // 0-based, inside the image's frames.
    int m_firstFrame = 0;
    int m_lastFrame = 0;
    // Frames per second; 0 when none is recommended.
    int m_frameRate = 0;
};
