/*
 * Runs the main window's start-up and shut-down steps over shared state. Each settings load passes
 * its failure to KeepUnreadableFile, which moves an unreadable file that holds data aside and
 * notes it in a function-local list. TellSetAsideFiles reports every noted file in one box and
 * empties that list, so it belongs after the loads. SaveSettingsFilesStep writes the three files
 * and names the failed ones in one box, skipping those for which WriteRefused holds. The view
 * settings are read from and written to CurrentSettings directly.
 */
#include "core/ui/startupfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "core/channeldefs.h"
#include "core/datalog.h"
#include "core/errors.h"
#include "core/sensorregistry.h"
#include "core/setaside.h"
#include "core/settings.h"
#include "core/units.h"
#include "core/paths.h"
#include "platform/prompts.h"

namespace zurozi {

// Folder of the sample logs shipped with the program.
static const QString kSampleFolder = QStringLiteral(":/samples");

namespace {

// A function-local static, so the list lasts across calls: KeepUnreadableFile fills it and
// TellSetAsideFiles empties it.
std::vector<SetAsideFile>& setAside() {
  static std::vector<SetAsideFile> files;
  return files;
}

// One file's paragraph: its name, the error number and text, and the line only when it is
// positive. The second sentence depends on whether movedTo is empty.
QString setAsideText(const SetAsideFile& f) {
  QString text = QFileInfo(f.path).fileName() + QStringLiteral(" could not be read (error ") +
                 QString::number(f.error) + QStringLiteral(": ") + errorText(f.error);
  if (f.line > 0) text += QStringLiteral(", line ") + QString::number(f.line);
  text += QStringLiteral(").\n");
  if (!f.movedTo.isEmpty())
    text += QStringLiteral("It has been kept unchanged as ") + QDir::toNativeSeparators(f.movedTo) +
            QStringLiteral(", and a new file will be written in its place.");
  else
    text += QStringLiteral("It could not be moved aside (") + QDir::toNativeSeparators(f.path) +
            QStringLiteral("), so it will not be written over.");
  return text;
}

}  // namespace

bool KeepUnreadableFile(const QString& path, bool failed, int error, int line) {
  // A load that did not fail, or a file that holds no data, is not noted. Such a file is simply
  // replaced by the defaults, with no message.
  if (!failed || !HoldsData(path)) return false;
  setAside().push_back(SetAsideUnreadable(path, error, line));
  return true;
}

void TellSetAsideFiles() {
  if (setAside().empty()) return;
  QStringList parts;
  for (const SetAsideFile& f : setAside()) parts << setAsideText(f);
  // Cleared before the box, so a later call reports only files noted after this one.
  setAside().clear();
  prompts().MsgBox(parts.join(QStringLiteral("\n\n")), mb::OkOnly + mb::Exclamation, AppTitle());
}

void LoadUnitsStep() { InitUnitsTable(); }

void LoadSettingsStep(const QString& path) {
  const SettingsLoadResult r = LoadSettings(path);
  // The file is set aside before sample logs are copied and before anything can save over it.
  KeepUnreadableFile(path, r.defaultsTaken, r.error, r.line);
  // A first start (or a settings file too damaged to use) puts the sample logs
  // into the new log folder.
  if (r.defaultsTaken) CopySampleLogs(kSampleFolder, CurrentSettings().LogFolder);
}

void LoadSensorRegistryStep(const QString& path) {
  const SensorRegistryLoadResult r = LoadSensorRegistry(path);
  KeepUnreadableFile(path, r.defaultsTaken, r.error, r.line);
}

void LoadChannelsStep(const QString& path) {
  const ChannelsLoadResult r = LoadChannels(path);
  KeepUnreadableFile(path, r.defaultsTaken, r.error, r.line);
}
void ResetDataLogsStep() { DataLogs().Reset(); }

QString SettingsNotSavedText(const QString& folder, const QStringList& files, int error) {
  return QStringLiteral("The settings could not be saved in the folder ") + QDir::toNativeSeparators(folder) +
         QStringLiteral(" (error ") + QString::number(error) + QStringLiteral(": ") + errorText(error) +
         QStringLiteral(").\n\nNot saved: ") + files.join(QStringLiteral(", ")) +
         QStringLiteral(". The files there are left as they were: what changed in them since the program "
                        "started (among it the site names given to new loggers) is lost.");
}

void SaveSettingsFilesStep() {
  // The array is initialised eagerly, so all three saves run, in this order, even when an earlier
  // one fails.
  const std::pair<QString, int> results[] = {
      {SettingsFilePath, SaveSettings(SettingsFilePath)},
      {SensorFilePath, SaveSensorRegistry(SensorFilePath)},
      {ChannelsFilePath, SaveChannels(ChannelsFilePath)},
  };
  QStringList failed;
  // Only the first nonzero error is shown. For example, settings 0, sensors 5 and channels 13 list
  // the sensor and channel file names with error 5.
  int firstError = 0;
  for (const auto& [path, error] : results) {
    // A file kept because it could not be read was told of at the start.
    if (error == 0 || WriteRefused(path)) continue;
    failed << QFileInfo(path).fileName();
    if (firstError == 0) firstError = error;
  }
  if (failed.isEmpty()) return;
  // The folder named is the settings file's folder.
  prompts().MsgBox(SettingsNotSavedText(QFileInfo(SettingsFilePath).absolutePath(), failed, firstError),
                   mb::OkOnly | mb::Exclamation, AppTitle());
}

ViewSettings CurrentViewSettings() {
  const AppSettings& s = CurrentSettings();
  // Brace order follows ViewSettings: smoothing, toolbar, high contrast.
  return {s.GraphSmoothing, s.ToolbarVisible, s.HighContrastGraphs};
}

void SetToolbarVisibleSetting(bool visible) { CurrentSettings().ToolbarVisible = visible; }

}  // namespace zurozi
