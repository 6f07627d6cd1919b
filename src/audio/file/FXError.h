#pragma once

#include <stdexcept>
#include <string>

namespace quorvane::audio {

namespace VoiceFX {

/// The failures of the offline audio operations that the operator is told about.
enum class FXError { unreadable, empty, renderFailed };

/// The operator-facing text of an error.
const char* description(FXError error);

/// Thrown by the offline audio operations for one of the FXError cases.
class Failure : public std::runtime_error {
public:
    explicit Failure(FXError error) : std::runtime_error(description(error)), m_error(error) {}
    FXError error() const { return m_error; }

private:
    FXError m_error;
};

} // namespace VoiceFX

/// Thrown by the offline audio operations when the file layer itself fails (a file that cannot
/// be opened, read or written); what() is the plain-English reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quorvane::audio
