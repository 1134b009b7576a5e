#pragma once
// What the main window's start-up and shut-down do with the program's shared
// state: units, settings files, the list of open logs, view settings.

class QString;
#include <QStringList>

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
// A settings file that failed to read (`failed`) and holds something is moved
// aside before anything can be written over it, and noted for
// TellSetAsideFiles; true when it was.
bool KeepUnreadableFile(const QString& path, bool failed, int error, int line);
// Tells the user in one box about the files moved aside since the last call.
void TellSetAsideFiles();
void ResetDataLogsStep();
// Writes the three settings files (each whole or not at all); when any cannot
// be written, one box names the folder and the files left unsaved.
void SaveSettingsFilesStep();
QString SettingsNotSavedText(const QString& folder, const QStringList& files, int error);

ViewSettings CurrentViewSettings();
void SetToolbarVisibleSetting(bool visible);


}  // namespace zurozi
