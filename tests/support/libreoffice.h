#pragma once
// Converts a workbook with LibreOffice headless under a private profile, so
// parallel runs stay apart and the loading rule is fixed: `recalculate`
// chooses whether formulas are computed on load (else their stored results
// are shown), and the locale is en-US.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

namespace zurozi::test {

// The longest one conversion is waited for. The tests that convert are given
// a limit above the waits of their conversions (tests/CMakeLists.txt), so a
// slow conversion fails its test with this wait's message.
#ifndef ZUROZI_LIBREOFFICE_WAIT_S
#define ZUROZI_LIBREOFFICE_WAIT_S 300
#endif
inline constexpr int LibreOfficeWaitSeconds = ZUROZI_LIBREOFFICE_WAIT_S;

// Runs `soffice --convert-to filter` on `path` into `outDir`; returns what
// LibreOffice wrote on its error stream.
inline QString LibreOfficeConvert(const QString& soffice, const QString& path, const QString& workDir,
                                  const QString& outDir, const QString& filter, bool recalculate) {
  QDir(workDir).mkpath(QStringLiteral("profile/user"));
  QFile xcu(workDir + QStringLiteral("/profile/user/registrymodifications.xcu"));
  EXPECT_TRUE(xcu.open(QIODevice::WriteOnly));
  // OOXMLRecalcMode: 0 always recalculate, 1 never.
  xcu.write(QStringLiteral(
                R"XML(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>%1</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>en-US</value></prop></item>
</oor:items>
)XML")
                .arg(recalculate ? 0 : 1)
                .toUtf8());
  xcu.close();
  QProcess lo;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), workDir);
  lo.setProcessEnvironment(env);
  lo.start(soffice, {QStringLiteral("--headless"),
                     QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(workDir + "/profile").toString(),
                     QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, path});
  if (!lo.waitForFinished(LibreOfficeWaitSeconds * 1000)) {
    ADD_FAILURE() << "LibreOffice had not converted " << path.toStdString() << " after " << LibreOfficeWaitSeconds
                  << " s";
    lo.kill();
    lo.waitForFinished();
  }
  return QString::fromLocal8Bit(lo.readAllStandardError());
}

}  // namespace zurozi::test
