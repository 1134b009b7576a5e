#include "platform/prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "support/scripted_prompts.h"

namespace zurozi {
namespace {

TEST(Prompts, FilterStringsBecomeToolkitFilters) {
  const QString filter = "Data Files (*.Dat)|*.Dat|Logs|*.log;*.Lg2|All Files (*.*)|*.*";
  EXPECT_EQ(Prompts::parseFilter(filter),
            (QStringList{"Data Files (*.Dat)", "Logs (*.log *.Lg2)", "All Files (*)"}));
  EXPECT_EQ(Prompts::filterPatterns(filter, 2), (QStringList{"*.log", "*.Lg2"}));
  EXPECT_TRUE(Prompts::filterPatterns(filter, 4).isEmpty());
  EXPECT_TRUE(Prompts::parseFilter("dangling|").size() == 1);
}

TEST(Prompts, ScriptAnswersInOrderAndKeepsTheCurrentFolder) {
  test::ScriptedPrompts script;
  script.answer(mb::No, "save").input("Site 4").save("/tmp/logs/x.Dat");
  EXPECT_EQ(prompts().MsgBox("Do you want to save?", mb::YesNoCancel, "Zurozi"), mb::No);
  EXPECT_EQ(prompts().InputBox("Name?").value_or(""), "Site 4");
  const FileDialogResult r = prompts().ShowSave({});
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.fileName, "/tmp/logs/x.Dat");
  EXPECT_EQ(prompts().currentFolder(), "/tmp/logs");
  EXPECT_EQ(script.shown().size(), 3u);
}

// Types `names` one after the other into the real file dialog that `ask`
// opens, each followed by the dialog's accept, as the user's Enter; a warning
// box the dialog raises is noted and closed.
QStringList TypeIntoFileDialog(const QStringList& names, const std::function<void()>& ask, bool& stillOpen) {
  QStringList warnings;
  int next = 0, ticks = 0;
  stillOpen = false;
  QTimer typing;
  QObject::connect(&typing, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (++ticks > 1500 && modal) {  // half a minute: give up rather than hang
      ADD_FAILURE() << "the dialog never took its names";
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      warnings << box->text();
      box->done(QMessageBox::Ok);
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    if (next == names.size()) {  // every name typed and the dialog is still up
      stillOpen = true;
      dialog->reject();
      return;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(names[next++]);
    // Queued, so that the timer goes on ticking while a warning box is up.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  typing.start(20);
  ask();
  return warnings;
}

// The toolkit's own dialogs: the open dialog refuses a file that does not
// exist and takes one that does; the save dialog gives back the name as typed
// with the file type chosen, from which the caller takes the extension.
TEST(Prompts, RealFileDialogsTakeWhatTheUserExpects) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile existing(dir.filePath(QStringLiteral("site.log")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  QtPrompts real;

  FileDialogRequest open;
  open.title = QStringLiteral("Open Instrument Log File...");
  open.filter = QStringLiteral("All Instruments |*.log; *.Lg2");
  open.initDir = dir.path();
  FileDialogResult chosen;
  bool stillOpen = false;
  QStringList warnings =
      TypeIntoFileDialog({"none.log", "site.log"}, [&] { chosen = real.ShowOpen(open); }, stillOpen);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains("none.log")) << warnings[0].toStdString();
  EXPECT_FALSE(chosen.cancelled);
  EXPECT_EQ(chosen.fileName, existing.fileName());
  warnings = TypeIntoFileDialog({"none.log"}, [&] { chosen = real.ShowOpen(open); }, stillOpen);
  EXPECT_TRUE(stillOpen) << "the missing file was taken";
  EXPECT_TRUE(chosen.cancelled);

  // A file saved without an extension under "All Files" is listed there.
  QFile plain(dir.filePath(QStringLiteral("Plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QString dataFilter = QStringLiteral("All Files  (*.*) | *.*| Data Files  (*.Dat) |*.Dat");
  // The toolkit lists what the patterns between the parentheses match.
  const QString allFiles = Prompts::parseFilter(dataFilter).front();
  const QStringList patterns = allFiles.section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
  EXPECT_TRUE(QDir(dir.path()).entryList(patterns, QDir::Files).contains(QStringLiteral("Plain"))) << allFiles.toStdString();
  open.filter = dataFilter;
  open.filterIndex = 1;
  chosen = {};
  TypeIntoFileDialog({"Plain"}, [&] { chosen = real.ShowOpen(open); }, stillOpen);
  EXPECT_EQ(chosen.fileName, plain.fileName());

  FileDialogRequest save;
  save.title = QStringLiteral("Save Data Log as...");
  save.filter = QStringLiteral("All Files  (*.*) | *.*| Log Files  (*.Dat) |*.Dat");
  save.filterIndex = 2;
  save.initDir = dir.path();
  warnings = TypeIntoFileDialog({"Site 2"}, [&] { chosen = real.ShowSave(save); }, stillOpen);
  EXPECT_TRUE(warnings.isEmpty());
  ASSERT_FALSE(chosen.cancelled);
  EXPECT_EQ(chosen.fileName, dir.filePath(QStringLiteral("Site 2")));
  EXPECT_EQ(chosen.filterIndex, 2);
  EXPECT_EQ(Prompts::withChosenExtension(chosen.fileName, save.filter, chosen.filterIndex),
            dir.filePath(QStringLiteral("Site 2.Dat")));
}

}  // namespace
}  // namespace zurozi
