#pragma once
// Failures raised by the platform layer: a number and a description, as
// the error trap of an event handler reports them.
#include <stdexcept>
#include <string>

#include "qv/export.h"

namespace qv {

// Failure numbers used by the layer.
enum ErrorNumber : int {
  kErrInvalidCall = 5,        // invalid procedure call or argument
  kErrOverflow = 6,           // number out of range
  kErrOutOfMemory = 7,
  kErrSubscript = 9,          // index out of range
  kErrObjectNotSet = 91,      // no object
  kErrTypeMismatch = 13,      // text is not a number
  kErrBadFileName = 52,       // bad file name or number
  kErrFileNotFound = 53,
  kErrFileAlreadyOpen = 55,
  kErrDeviceIO = 57,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
  kErrInvalidPropertyValue = 380,
  kErrInvalidPicture = 481,
  kErrCannotCreateObject = 429,
  kErrNoSuchMethod = 438,
  kErrWrongArgCount = 450,    // wrong number of arguments
  kErrAutomation = 440,
};

class QV_EXPORT Failure : public std::runtime_error {
 public:
  Failure(int number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  int number() const noexcept { return number_; }

 private:
  int number_;
};

// The description of a number, as the platform words it.
QV_EXPORT std::string DescribeError(int number);

// Throws Failure(number) with the platform's description, and `detail`
// (usually a path) after it when given.
[[noreturn]] QV_EXPORT void Raise(int number, const std::string& detail = {});

// The failure number for an errno value of a file operation.
QV_EXPORT int ErrorFromErrno(int err);

}  // namespace qv
