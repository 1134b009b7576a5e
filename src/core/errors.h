#pragma once
// Run-time error numbers. Messages and return codes show these numbers, so they
// stay numbers; errorText() gives the one text of each.
#include <QString>
#include <exception>

namespace zurozi {

namespace err {
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
// A write past the file-size limit of this session (ulimit -f): the system's
// own number for it, since no older number says it.
inline constexpr int FileTooLarge = 27;
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIO = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadRecordNumber = 63;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int ObjectNotSet = 91;
inline constexpr int InvalidUseOfNull = 94;
inline constexpr int InvalidFileFormat = 321;
inline constexpr int ObjectAlreadyLoaded = 360;
inline constexpr int ObjectUnloaded = 364;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int FormAlreadyShownModal = 400;
inline constexpr int CannotShowNonModal = 401;
inline constexpr int PrinterError = 482;
inline constexpr int CancelSelected = 32755;
}  // namespace err

// Error numbers of the serial port layer (8000 to 8099); they share the one
// table of texts.
namespace commerr {
inline constexpr int InvalidPort = 8002;           // no such port number / device
inline constexpr int PortAlreadyOpen = 8005;       // in use (also by this control)
inline constexpr int HardwareNotAvailable = 8010;  // locked by another device
inline constexpr int DeviceNotOpen = 8012;         // the device could not be opened
inline constexpr int SetStateFailed = 8015;        // the line settings were refused
inline constexpr int PortNotOpen = 8018;           // operation needs an open port
inline constexpr int DeviceBusy = 8019;
inline constexpr int GetStateFailed = 8021;        // the line settings could not be read
}  // namespace commerr

// The text of a run-time error number or of a serial port layer number
// ("Application-defined or object-defined error" for numbers without a text of
// their own).
QString errorText(int number);

// An error number from a QFileDevice error of an open/read/write, for file code.
int fileErrorNumber(int qfileDeviceError, bool exists);

}  // namespace zurozi

namespace zurozi {

// A run-time error raised by a step that the caller guards (error tracking of
// the window handlers).
class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number) : number_(number) {}
  int number() const { return number_; }
  const char* what() const noexcept override { return "run-time error"; }

 private:
  int number_;
};

}  // namespace zurozi
