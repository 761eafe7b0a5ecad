// CVOrient and CVZoom: how an image is turned and mirrored on screen, and how
// it is zoomed; plain values stored in presentation states and the registry.
#pragma once

class CVOrient {
public:
    CVOrient(int turns = 0, bool mirror = false) : m_turns(((turns % 4) + 4) % 4), m_mirror(mirror) {}

    int GetTurns() const { return m_turns; }
    bool GetMirror() const { return m_mirror; }
    // A quarter turn lies the image on its side.
    bool IsQuarterTurned() const { return (m_turns & 1) != 0; }
    bool GetSwapX() const { return (m_turns == 1 || m_turns == 2) != m_mirror; }
    bool GetSwapY() const { return m_turns >= 2; }

    // Clockwise on screen, which a mirror reverses.
    void RotateRight() { m_turns = (m_turns + (m_mirror ? 3 : 1)) % 4; }
    void RotateLeft() { m_turns = (m_turns + (m_mirror ? 1 : 3)) % 4; }
    void SetMirror(bool mirror) { m_mirror = mirror; }
    void SetTurns(int turns) { m_turns = ((turns % 4) + 4) % 4; }

    // Mirrored zero turns are -4, so that they differ from 0.
    long ToLong() const { return m_mirror ? (m_turns == 0 ? -4 : -m_turns) : m_turns; }
    static CVOrient FromLong(long value) {
        const long turns = (value < 0 ? -value : value) % 4;
        return CVOrient(static_cast<int>(turns), value < 0);
    }

    friend bool operator==(const CVOrient& a, const CVOrient& b) {
        return a.m_turns == b.m_turns && a.m_mirror == b.m_mirror;
    }

private:
    int m_turns;
    bool m_mirror;
};

class CVZoom {
public:
    enum EType : int { RELATIVE = 1, ABSOLUTE = 2, TRUE_SIZE = 3 };

    CVZoom(EType type = RELATIVE, double factor = 1.0) : m_type(type), m_factor(factor) {}
    EType GetType() const { return m_type; }
    double GetFactor() const { return m_factor; }

    friend bool operator==(const CVZoom& a, const CVZoom& b) { return a.m_type == b.m_type && a.m_factor == b.m_factor; }

private:
    EType m_type;
    double m_factor;
};

enum EVQuality : int { QUALITY_REPLICATION = 0, QUALITY_INTERPOLATION = 1 };
enum EVAnnotLevel : int { ANNOT_LEVEL_NONE = 0, ANNOT_LEVEL_BASIC = 1, ANNOT_LEVEL_FULL = 2 };
// How a viewport plays the frames of its image; 2 is a viewport's default.
enum EVCineType : int { CINE_DETECT = 1, CINE_DEFAULT = 2, CINE_MANUAL = 3, CINE_ON = 4 };
// Down the frames (forward), up (backward), or forward and backward in turn.
enum EVCineDir : int { CINE_DOWN = 1, CINE_UP = 2, CINE_BOUNCE = 3 };
// A negative value adds the first and last cutline of each stack to what its
// absolute value shows.
enum EVCutlinesShow : int {
    CUTLINES_ALL = 0,
    CUTLINES_DISPLAYED = 1,
    CUTLINES_NONE = 2,
    CUTLINES_DISPLAYED_FIRST_LAST = -1,
    CUTLINES_FIRST_LAST = -2,
};

namespace NVAnnot {
enum EShutterState : int { SHUTTER_NONE = 0, SHUTTER_SHOW = 1, SHUTTER_ACTIVATE = 2 };
}
