// NViewChange: the kinds of pending work in viewed studies, as one set of
// bits shared by the change finder, the Save Data dialog and the study saver.
#pragma once

namespace NViewChange {

enum EMask : unsigned long {
    None = 0,
    Status = 0x02,             // a new study status was chosen
    Seen = 0x04,               // a stored study is to be marked "SEEN"
    NewData = 0x10,            // new studies, series, images or other objects
    PresentationStates = 0x20, // changed presentation states or contexts
    Report = 0x40,             // a new or finished report or structured report
    KeyNote = 0x80,            // a new key-image note that is not empty
    OtherObject = 0x100,       // a changed object that is not a structured report
};

// The bits a study saved by its own source's saver cares about.
constexpr unsigned long kSourceSaverBits = Status | NewData | PresentationStates | Report | KeyNote | OtherObject;

} // namespace NViewChange
