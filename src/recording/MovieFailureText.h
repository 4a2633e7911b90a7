#pragma once

#include <QString>

#include <string>

namespace sablewick {

class MediaError;

// What the user reads when a recording's movie cannot be written: what happened and where, in
// words written for them. The media layer's own text is for the log; it names internal kinds and
// passes the system's messages on as they are.

// The movie could not be written further while recording (a write error, a file size the file
// system refuses, an encoder that failed part-way).
QString movieFailedWhileRecording(const std::string& path);
// The disk filled while recording: the writer cut its movie back to the pictures that reached
// the disk whole, and the user hears how long it runs.
QString diskFullWhileRecording(const std::string& path);
// The movie could not be opened, encoded or written at the start: nothing was recorded.
QString movieFailedAtStart(const MediaError& error, const std::string& path);

}  // namespace sablewick
