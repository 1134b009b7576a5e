#include "core/ui/startupfiles.h"

#include <QString>

#include "core/channeldefs.h"
#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/units.h"
#include "core/paths.h"

namespace zurozi {

// Folder of the sample logs shipped with the program.
static const QString kSampleFolder = QStringLiteral(":/samples");

void LoadUnitsStep() { InitUnitsTable(); }

void LoadSettingsStep(const QString& path) {
  const SettingsLoadResult r = LoadSettings(path);
  // A first start (or a settings file too damaged to use) puts the sample logs
  // into the new log folder.
  if (r.defaultsTaken) CopySampleLogs(kSampleFolder, CurrentSettings().LogFolder);
}

void LoadSensorRegistryStep(const QString& path) { LoadSensorRegistry(path); }
void LoadChannelsStep(const QString& path) { LoadChannels(path); }
void ResetDataLogsStep() { DataLogs().Reset(); }

void SaveSettingsFilesStep() {
  SaveSettings(SettingsFilePath);
  SaveSensorRegistry(SensorFilePath);
  SaveChannels(ChannelsFilePath);
}

ViewSettings CurrentViewSettings() {
  const AppSettings& s = CurrentSettings();
  return {s.GraphSmoothing, s.ToolbarVisible, s.HighContrastGraphs};
}

void SetToolbarVisibleSetting(bool visible) { CurrentSettings().ToolbarVisible = visible; }

}  // namespace zurozi
