// The chart's Export Graph dialog: the file it names, and what a failed
// export does (the old file stays whole and the user reads why).
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "core/errors.h"
#include "platform/chartcontrol.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "support/scripted_prompts.h"

namespace zurozi {
namespace {

class ChartExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_.resize(400, 300);
    chart_.setSubsets(1);
    chart_.setPoints(3);
    for (int p = 0; p < 3; ++p) {
      chart_.setXData(0, p, p);
      chart_.setYData(0, p, p * p);
    }
    chart_.setMainTitle(QStringLiteral("Export"));
    chart_.show();
    chart_.setPEactions(REINITIALIZE_RESETIMAGE);
    folder_ = dir_.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder_));
    ASSERT_TRUE(test::OpenToEveryone(dir_.path()) && test::OpenToEveryone(folder_));
  }
  void TearDown() override { ChartControl::setDialogRunner(nullptr); }

  // The Export Graph dialog answered with a format and each name in turn,
  // pressing OK after each one; the dialog's result once the names are used up.
  static int fillIn(QDialog& dlg, const QString& format, const QStringList& names) {
    auto* formats = dlg.findChild<QComboBox*>(QStringLiteral("format"));
    formats->setCurrentIndex(formats->findText(format));
    QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    for (const QString& name : names) {
      if (dlg.result() == QDialog::Accepted) break;
      dlg.findChild<QLineEdit*>(QStringLiteral("path"))->setText(name);
      ok->click();
    }
    return dlg.result();
  }
  void exportAs(const QString& name, const QString& format) {
    ChartControl::setDialogRunner([=](QDialog& dlg) { return fillIn(dlg, format, {name}); });
    chart_.setPEactions(LAUNCH_EXPORT_DIALOG);
  }
  QStringList entries() const { return QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

  ChartControl chart_;
  QTemporaryDir dir_;
  QString folder_;
};

TEST_F(ChartExportTest, ANameWithoutExtensionTakesTheChosenType) {
  test::ScriptedPrompts silent;  // no box
  exportAs(folder_ + QStringLiteral("/chart"), QStringLiteral("pdf"));
  exportAs(folder_ + QStringLiteral("/shot.png"), QStringLiteral("png"));
  EXPECT_EQ(entries(), (QStringList{QStringLiteral("chart.pdf"), QStringLiteral("shot.png")}));
  EXPECT_TRUE(test::ReadAll(folder_ + QStringLiteral("/chart.pdf")).startsWith("%PDF"));
  EXPECT_TRUE(test::ReadAll(folder_ + QStringLiteral("/shot.png")).startsWith("\x89PNG"));
}

// OK with the file box empty (or blank) says a name is needed and keeps the
// dialog open on the box; the name typed next is exported.
TEST_F(ChartExportTest, OkWithoutAFileNameAsksForOneAndKeepsTheDialogOpen) {
  for (const QString& none : {QString(), QStringLiteral("   ")}) {
    test::ScriptedPrompts script;
    script.answer(mb::Ok, QStringLiteral("name of the file"));
    bool openAfterRefusal = false;
    ChartControl::setDialogRunner([&](QDialog& dlg) {
      fillIn(dlg, QStringLiteral("png"), {none});
      openAfterRefusal = dlg.result() != QDialog::Accepted;
      EXPECT_TRUE(entries().isEmpty());
      return fillIn(dlg, QStringLiteral("png"), {folder_ + QStringLiteral("/named")});
    });
    chart_.setPEactions(LAUNCH_EXPORT_DIALOG);
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].title, QStringLiteral("Export Graph"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("named.png")});
    QFile::remove(folder_ + QStringLiteral("/named.png"));
  }
}

// An export over an existing picture that cannot be written: into a read-only
// folder, or past a file-size limit, which the box names as such.
TEST_F(ChartExportTest, AFailedExportKeepsTheOldFileAndShowsWhy) {
  struct Case {
    const char* what;
    const char* format;
    std::function<bool(const QString& folder, const std::function<void()>& write)> under;
    int error;  // the system's reason, shown in the box
  } cases[] = {
      {"read-only folder", "png",
       [](const QString& folder, const std::function<void()>& write) { return test::InReadOnlyFolder(folder, write); },
       EACCES},
      {"file-size limit, picture", "png",
       [](const QString&, const std::function<void()>& write) { return test::WithinFileSizeLimit(1024, write); },
       EFBIG},
      {"file-size limit, PDF", "pdf",
       [](const QString&, const std::function<void()>& write) { return test::WithinFileSizeLimit(1024, write); },
       EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString target = folder_ + QStringLiteral("/chart.") + QLatin1String(c.format);
    const QByteArray old("the picture exported last week");
    {
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    test::ScriptedPrompts script;
    script.answer(mb::Ok, QStringLiteral("Export Graph"));
    ASSERT_TRUE(c.under(folder_, [&] { exportAs(folder_ + QStringLiteral("/chart"), QLatin1String(c.format)); }));
    ASSERT_EQ(script.shown().size(), 1u);
    const QString text = script.shown()[0].text;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(target))) << text.toStdString();
    const QString reason =
        c.error == EFBIG ? errorText(err::FileTooLarge) : QString::fromLocal8Bit(std::strerror(c.error));
    EXPECT_TRUE(text.contains(reason)) << text.toStdString();
    EXPECT_EQ(test::ReadAll(target), old);
    EXPECT_EQ(entries(), QStringList{QFileInfo(target).fileName()}) << "no temporary file is left";
    QFile::remove(target);
  }
}

}  // namespace
}  // namespace zurozi
