/*
 * Holds the one table of texts for the run-time and serial-port error numbers, and turns Qt
 * file-device errors into those numbers. errorText searches the table; fileErrorNumber lets file
 * code report a failed open, read or write with the same numbers, so its result can go straight to
 * errorText for a message.
 */
#include "core/errors.h"

#include <QFileDevice>
#include <array>
#include <utility>

namespace zurozi {
namespace {
// Each number appears once, so the first match is the only one. The 40 in the type must equal the
// entries listed, 32 from err and 8 from commerr, and must grow with each text added.
constexpr std::array<std::pair<int, const char*>, 40> kTexts{{
    {err::InvalidCall, "Invalid procedure call or argument"},
    {err::Overflow, "Overflow"},
    {err::OutOfMemory, "Out of memory"},
    {err::SubscriptOutOfRange, "Subscript out of range"},
    {err::DivisionByZero, "Division by zero"},
    {err::TypeMismatch, "Type mismatch"},
    {err::FileTooLarge, "File too large: the file is larger than this session may write (a file-size limit)"},
    {err::BadFileName, "Bad file name or number"},
    {err::FileNotFound, "File not found"},
    {err::BadFileMode, "Bad file mode: not a regular file but a pipe, a device or a socket"},
    {err::FileAlreadyOpen, "File already open"},
    {err::DeviceIO, "Device I/O error"},
    {err::FileAlreadyExists, "File already exists"},
    {err::DiskFull, "Disk full"},
    {err::InputPastEnd, "Input past end of file: the file is incomplete or damaged"},
    {err::BadRecordNumber, "Bad record number"},
    {err::TooManyFiles, "Too many files"},
    {err::DeviceUnavailable, "Device unavailable"},
    {err::PermissionDenied, "Permission denied"},
    {err::DiskNotReady, "Disk not ready"},
    {err::PathFileAccess, "Path/File access error"},
    {err::PathNotFound, "Path not found"},
    {err::ObjectNotSet, "Object variable or With block variable not set"},
    {err::InvalidUseOfNull, "Invalid use of Null"},
    {err::InvalidFileFormat, "Invalid file format: the file is damaged or of another kind"},
    {err::ObjectAlreadyLoaded, "Object already loaded"},
    {err::ObjectUnloaded, "Object was unloaded"},
    {err::InvalidPropertyValue, "Invalid property value"},
    {err::FormAlreadyShownModal, "Form already displayed; can't show modally"},
    {err::CannotShowNonModal, "Can't show non-modal form when modal form is displayed"},
    {err::PrinterError, "Printer error"},
    {err::CancelSelected, "Cancel was selected."},
    {commerr::InvalidPort, "Invalid port number"},
    {commerr::PortAlreadyOpen, "Port already open"},
    {commerr::HardwareNotAvailable, "Hardware not available (locked by another device)"},
    {commerr::DeviceNotOpen, "The device is not open"},
    {commerr::SetStateFailed, "Could not set port to specified baud rate"},
    {commerr::PortNotOpen, "Operation valid only when the port is open"},
    {commerr::DeviceBusy, "Device busy"},
    {commerr::GetStateFailed, "Could not read current state of the port"},
}};
}  // namespace

QString errorText(int number) {
  // A linear scan of the 40 pairs; a number absent from the table, such as 0 or 8001, falls
  // through to the generic text below.
  for (const auto& [n, text] : kTexts)
    if (n == number) return QString::fromLatin1(text);
  return QStringLiteral("Application-defined or object-defined error");
}

// The int is cast back to QFileDevice::FileError, so callers pass the device's error code as it
// stands.
int fileErrorNumber(int e, bool exists) {
  switch (QFileDevice::FileError(e)) {
    case QFileDevice::NoError: return 0;
    // A failed open is split by the caller's exists flag: an existing file gives 70, an absent one
    // 53.
    case QFileDevice::OpenError: return exists ? err::PermissionDenied : err::FileNotFound;
    case QFileDevice::PermissionsError: return err::PermissionDenied;
    // A resource shortage and a failed write both become 61, a full disk; every code not listed
    // here becomes 75.
    case QFileDevice::ResourceError: return err::DiskFull;
    case QFileDevice::ReadError: return err::DeviceIO;
    case QFileDevice::WriteError: return err::DiskFull;
    default: return err::PathFileAccess;
  }
}

}  // namespace zurozi
