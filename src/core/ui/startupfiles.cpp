#include "core/ui/startupfiles.h"

#include <QString>
#include <QWidget>

#include "core/datalog.h"
#include "core/units.h"

namespace zurozi {
namespace {
ViewSettings g_view;
}

void LoadUnitsStep() { InitUnitsTable(); }
void LoadSettingsStep(const QString&) {}
void LoadSensorRegistryStep(const QString&) {}
void LoadChannelsStep(const QString&) {}
void ResetDataLogsStep() { DataLogs().ResetForTests(); }
void SaveSettingsFilesStep() {}

ViewSettings CurrentViewSettings() { return g_view; }
void SetToolbarVisibleSetting(bool visible) { g_view.toolbarVisible = visible; }

bool MaximizeLogChart(int idx) {
  const DataLog* log = DataLogs().Find(idx);
  if (!log || !log->Window) return false;
  QObject* chart = log->Window->findChild<QObject*>(QStringLiteral("dlgraph"));
  if (!chart) return false;
  return chart->setProperty("PEactions", 4) || chart->property("PEactions").isValid();
}

}  // namespace zurozi
