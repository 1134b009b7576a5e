#pragma once
// The maker's own USB instruments: which USB-serial devices are theirs, how
// a found instrument is named, and the order of the list.
#include "core/sensorregistry.h"
#include "link/identify.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zurozi {

// How an attached instrument met the scan that listed it: it answered, its
// line stayed silent (or carried no answer: a timeout, garbage, a babble),
// another program holds its port, or its port does not open in this session
// (the port's lock file is larger than the file-size limit lets it write).
enum class UsbReach : std::int8_t { Answered, Silent, InUse, LockFileTooLarge };

struct USBDevice {
  QString Name;                 // the name shown to the user
  std::int32_t Tag = 0;         // the instrument's tag
  std::int16_t PortNumber = 0;  // the virtual serial port's number
  InstrumentIdentity Identity;
  // The driver's key of the USB device ("VID_0403+PID_CA90+serial"): which
  // device it is, whatever port it comes up on after a replug.
  QString Key;
  UsbReach Reach = UsbReach::Answered;
  // False for an instrument that no scan has identified (its port was held
  // by another program each time): name, tag and identity are not its own.
  bool Identified = true;
  // A logger's sensor ID as the scan read it: its site in the registry names
  // it (0 where none was read, and for other instruments).
  std::int32_t SensorId = 0;
  friend bool operator==(const USBDevice&, const USBDevice&) = default;
};

// Entry 0 is always blank and stands for no device; instruments are 1 up.
using USBDeviceList = std::vector<USBDevice>;

inline constexpr std::int32_t UsbInstrumentRate = 38400;
inline constexpr const char* UsbInstrumentSettings = "38400,n,8,1";

// The device key ("VID_0403+PID_CA91+...") holds the maker's vendor id and
// one of its product ids, and the manufacturer text is the driver's or the
// maker's. All tests are exact, case-sensitive substring tests.
bool IsOwnUsbDevice(const QString& deviceKey, const QString& manufacturer);

// "QORX (Tag 0042)": the family name and the tag with at least four digits.
QString InstrumentListName(const QString& skinName, std::int32_t tag);
// A logger's name: its site's name when the site is known (index above 0),
// else "Quillfin SN " and the serial (no digits for serial 0).
QString LoggerListName(std::int16_t siteIndex, const QString& siteName, std::int32_t serial);
// The name of a logger that reported the sensor ID, by its site in the
// registry.
QString LoggerSiteName(const SensorRegistry& registry, std::int32_t sensorId);
// Names the identified loggers of the list after their sites as the registry
// holds them now (a site renamed since the scan); true when a name changed.
bool NameLoggersBySite(USBDeviceList& devices, const SensorRegistry& registry);

// The name of an instrument that no scan has identified: "USB Instrument
// (COM35)".
QString UnidentifiedUsbName(int portNumber);
// The entry of the toolbar's list: the name, and " (in use)" after an
// instrument whose port another program holds, " (not opened)" after one
// whose port does not open in this session.
QString UsbListEntry(const USBDevice& device);

// Sorts entries 1 up in two passes: by ascending tag, then the loggers
// (models 60 to 69) by name among the places loggers hold, the other
// instruments keeping their places.
void SortUSBDevices(USBDeviceList& devices);

// The first entry from 1 up with the tag; -1 when none.
int FindUSBDeviceByTag(const USBDeviceList& devices, std::int32_t tag);

// The entry from 1 up that is the same instrument as `device`, found again by
// a later scan: the same USB device (key) answering with the same tag (any
// tag while `device` was not identified), on the same port when several such
// are listed; -1 when none. Tags alone do not tell instruments apart: loggers
// may share one.
int FindSameUSBDevice(const USBDeviceList& devices, const USBDevice& device);

// The entry of an attached instrument (device `key` on `port`) that did not
// answer a scan (`reach`: silent, held by another program, or its port does
// not open in this session): the entry that an earlier scan (`earlier`) gave
// the same device, now on `port`, so it keeps its name and place; an
// instrument whose port did not open that no scan identified is listed under
// its port. None for a device that never answered and whose port opened: it
// may be any adapter on the maker's USB chip.
std::optional<USBDevice> UnansweredUSBDevice(const USBDeviceList& earlier, const QString& key,
                                             std::int16_t port, UsbReach reach);

}  // namespace zurozi
