/*
 * Turns an image's playback attributes into 0-based frame limits, a direction and a rate, with
 * defaults for absent attributes.
 */
#include "modelcore/cine.h"

#include "modelcore/dicomiod.h"

namespace {

constexpr NDcm::CTag tagPreferredPlaybackSequencing{0x0018, 0x1244};
constexpr NDcm::CTag tagNumberOfFrames{0x0028, 0x0008};
constexpr NDcm::CTag tagStartTrim{0x0008, 0x2142};
constexpr NDcm::CTag tagStopTrim{0x0008, 0x2143};
constexpr NDcm::CTag tagRecommendedDisplayFrameRate{0x0008, 0x2144};

// Needs low <= high.
int Clamp(int value, int low, int high) { return value < low ? low : value < high ? value : high; }

} // namespace

bool CDCine::ReadFrom(const CDDicomIOD* object) {
    unsigned int sequencing = 0;
    object->GetValue(tagPreferredPlaybackSequencing, &sequencing);
    // Any value but 1, or none, means looped.
    m_sweep = sequencing == 1;
    // Reset first, so a failed read leaves no earlier range behind.
    m_firstFrame = m_lastFrame = m_frameRate = 0;
    int frames = 1;
    object->GetValue(tagNumberOfFrames, &frames);
    if (frames < 1) return false;
    int startTrim = 1;
    object->GetValue(tagStartTrim, &startTrim);
    // Trims count from 1: a start trim of 3 gives frame 2, and 0 is raised to frame 0.
    m_firstFrame = Clamp(startTrim - 1, 0, frames - 1);
    // Without a stop trim the image plays to its last frame.
    int stopTrim = frames;
    object->GetValue(tagStopTrim, &stopTrim);
    m_lastFrame = Clamp(stopTrim - 1, 0, frames - 1);
    object->GetValue(tagRecommendedDisplayFrameRate, &m_frameRate);
    if (m_frameRate <= 0) m_frameRate = 0;
    return true;
}
