#pragma once
// The main window's file commands: opening and saving data logs and the
// recent-files list with its File-menu entries.
#include "core/types.h"

#include <QString>
#include <cstdint>

namespace zurozi {

class frm_main;

// Connects the file commands to the main window's menu and hooks (the
// recent-files refresh and the command line's data-log file).
void InstallFileCommands(frm_main& main);

// Where LoadLog finds the path of the file it opens.
namespace loadmode {
inline constexpr std::int16_t Recent = 0;       // row `index` of the recent-files list
inline constexpr std::int16_t Dialog = 1;       // the open dialog
inline constexpr std::int16_t CommandLine = 2;  // the command line
inline constexpr std::int16_t RadioSite = 3;    // the log file of radio-logging site `index`
}  // namespace loadmode

// Opens a ".Dat" file into a new slot of the data-log list and shows it in a
// new chart window (built on its timer's first tick). Failures are reported
// in a message box. Mode 2 takes commandLine, or the process's own command
// line (the arguments after the program name) when it is empty.
void LoadLog(std::int16_t mode, std::int16_t index = 0, const QString& commandLine = {});

// What SaveLog does.
namespace saveop {
inline constexpr std::int16_t Silent = -1;  // onto FilePath, no dialog and no message
inline constexpr std::int16_t Save = 0;     // unmodified logs are left alone; never-saved ones ask for a name
inline constexpr std::int16_t SaveAs = 1;   // always asks for a name
}  // namespace saveop

// Writes the log of slot idx to its ".Dat" file. -1 when the file was
// written, 0 when nothing was written.
VbBool SaveLog(std::int16_t idx, std::int16_t op);

// What saving the log of slot idx onto its own file asks about first, as
// lines of a question: its file has changed on disk since the log read or
// wrote it, or is gone; other windows hold the file. Empty when there is
// nothing to say (a log that was never saved writes no file of its own).
QString OwnFileSaveNote(std::int16_t idx);

// While one lives, a save of slot idx onto the log's own file does not ask
// what OwnFileSaveNote says: the question that led to the save said it and
// was answered Yes. Other questions of the save are asked as ever.
class OwnFileQuestionAnswered {
 public:
  explicit OwnFileQuestionAnswered(std::int16_t idx);
  ~OwnFileQuestionAnswered();
  OwnFileQuestionAnswered(const OwnFileQuestionAnswered&) = delete;
  OwnFileQuestionAnswered& operator=(const OwnFileQuestionAnswered&) = delete;

 private:
  std::int16_t previous_;
};

// Tidies recent-files rows 0 to n and rebuilds their File-menu entries.
void RefreshRecentMenu(std::int16_t n = 4);

// Menu commands (also reachable by the toolbar).
void mnu_FODatafile_Click();
void mnu_frecent_Click(std::int16_t index);
void mnu_fsave_Click();
void mnu_fsaveas_Click();
void mnu_fsaveall_Click();

}  // namespace zurozi
