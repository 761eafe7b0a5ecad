// The error codes that the compressor-expanders and their manager report,
// and the texts that go with them. The numbers are part of what callers
// and logs have always seen; they never change.
#pragma once

enum ECeError : int {
    ceNoError = 0,
    ceGeneral = 1,
    ceNoMemory = 2,
    ceBadStream = 3,
    ceNullParameter = 4,
    ceNotPrepared = 5,
    ceNoRoom = 6,
    ceBadSource = 7,
    ceBadDestination = 8,
    ceBadSourceSize = 9,
    ceBadDestinationSize = 10,
    ceBadState = 11,
    ceInputEnded = 12,
    ceOutputEnded = 13,
    ceEndOfBlocks = 14,
    ceNewerStream = 15,
    ceEndOfFrame = 16,
    ceBadChecksum = 17,
    ceTooSmall = 18,
    ceOutOfRange = 19,
    ceSourceTooSmall = 20,
    ceDestinationTooSmall = 21,
};

enum ECeManagerError : int {
    cemNoError = 0,
    cemGeneral = 1,
    cemNoMemory = 2,
    cemNotInitialised = 3,
    cemBadParameter = 4,
    cemNoEngine = 5,
    cemNoChoice = 6,
    cemUnknownType = 7,
};

// The text of an engine error code; a code outside the table reads as the
// general error.
const char* CeErrorText(int code);
// The text of a manager error code, likewise.
const char* CeManagerErrorText(int code);
