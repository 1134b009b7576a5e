#pragma once
// What the main window's start-up and shut-down do with the program's shared
// state: units, settings files, the list of open logs, view settings.

class QString;

namespace zurozi {

struct ViewSettings {
  bool graphSmoothing = false;
  bool toolbarVisible = true;
  bool highContrastGraphs = false;
};

void LoadUnitsStep();
void LoadSettingsStep(const QString& path);
void LoadSensorRegistryStep(const QString& path);
void LoadChannelsStep(const QString& path);
void ResetDataLogsStep();
// Writes the three settings files; their results are not looked at.
void SaveSettingsFilesStep();

ViewSettings CurrentViewSettings();
void SetToolbarVisibleSetting(bool visible);


}  // namespace zurozi
