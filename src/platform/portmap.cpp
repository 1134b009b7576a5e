/*
 * Maps port numbers to device paths and back. Each lookup reads the override variable afresh
 * through Overrides and only then falls back to four fixed families of 32 numbers; for example 34
 * lies in the family that starts at 33 and becomes "/dev/ttyUSB1". DisplayName puts the COM name
 * together with whatever DevicePath finds.
 */
#include "platform/portmap.h"

#include <QRegularExpression>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace zurozi::PortMap {
namespace {

struct DeviceFamily {
  int firstNumber;
  const char* prefix;
};
constexpr int kFamilySize = 32;
constexpr std::array<DeviceFamily, 4> kFamilies{{
    {1, "/dev/ttyS"},
    {33, "/dev/ttyUSB"},
    {65, "/dev/ttyACM"},
    {97, "/dev/rfcomm"},
}};

// The "n=path" pairs of the override variable; malformed pairs are ignored.
std::vector<std::pair<int, QString>> Overrides() {
  std::vector<std::pair<int, QString>> result;
  const QString text = qEnvironmentVariable(OverrideVariable);
  for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    // An eq of -1 means the item has no '=', and 0 means the number part is empty.
    if (eq <= 0) continue;
    bool ok = false;
    const int number = item.left(eq).trimmed().toInt(&ok);
    const QString path = item.mid(eq + 1).trimmed();
    if (ok && number > 0 && !path.isEmpty()) result.emplace_back(number, path);
  }
  return result;
}

std::optional<QString> OverrideOf(int number) {
  std::optional<QString> found;
  for (const auto& [n, path] : Overrides())
    if (n == number) found = path;  // the last mention wins
  return found;
}

}  // namespace

QString DevicePath(int number) {
  if (auto o = OverrideOf(number)) return *o;
  for (const DeviceFamily& f : kFamilies)
    if (number >= f.firstNumber && number < f.firstNumber + kFamilySize)
      return QString::fromLatin1(f.prefix) + QString::number(number - f.firstNumber);
  // A number outside every family that has no override, such as 0 or 129, gives the empty path.
  return {};
}

int PortNumber(const QString& devicePath) {
  const auto overrides = Overrides();
  // Scanning from the end agrees with OverrideOf, where the last mention wins: with
  // "5=/dev/x,6=/dev/x" the path /dev/x gives 6.
  for (auto it = overrides.rbegin(); it != overrides.rend(); ++it)
    if (it->second == devicePath) return it->first;
  for (const DeviceFamily& f : kFamilies) {
    const QString prefix = QString::fromLatin1(f.prefix);
    if (!devicePath.startsWith(prefix)) continue;
    const QString digits = devicePath.mid(prefix.size());
    // Up to two digits and no leading zero, so "/dev/ttyS07" and "/dev/ttyS100" get no number.
    static const QRegularExpression kIndex(QStringLiteral("^(0|[1-9][0-9]?)$"));
    if (!kIndex.match(digits).hasMatch()) continue;
    const int index = digits.toInt();
    // Indexes 32 to 99 pass the pattern yet lie outside the family, so they give no number.
    if (index < kFamilySize) return f.firstNumber + index;
  }
  return 0;
}

QString DisplayName(int number) {
  const QString name = QStringLiteral("COM%1").arg(number);
  const QString device = DevicePath(number);
  return device.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, device);
}

}  // namespace zurozi::PortMap
