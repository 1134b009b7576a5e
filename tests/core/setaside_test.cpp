#include "core/setaside.h"

#include "core/errors.h"
#include "core/sensorregistry.h"
#include "support/file_bytes.h"
#include "support/read_only_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

// Each unreadable file of the same name goes to a name of its own: none
// replaces one moved aside before.
TEST(SetAside, EachFileMovedAsideKeepsItsBytesUnderANameOfItsOwn) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("SMSites.cfg"));
  EXPECT_FALSE(HoldsData(path));
  test::WriteAll(path, QByteArray());
  EXPECT_FALSE(HoldsData(path)) << "an empty file holds nothing to keep";
  const char* names[] = {"SMSites.cfg.unreadable", "SMSites.cfg.unreadable2", "SMSites.cfg.unreadable3"};
  for (int k = 0; k < 3; ++k) {
    const QByteArray bytes = "version " + QByteArray::number(k);
    test::WriteAll(path, bytes);
    ASSERT_TRUE(HoldsData(path));
    const SetAsideFile f = SetAsideUnreadable(path, err::TypeMismatch, 4);
    EXPECT_EQ(f.movedTo, dir.filePath(QString::fromLatin1(names[k])));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(WriteRefused(path));
  }
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(test::ReadAll(dir.filePath(QString::fromLatin1(names[k]))), "version " + QByteArray::number(k));
}

// A file that cannot be moved aside is never written over by this process.
TEST(SetAside, AFileThatCannotBeMovedIsNotWrittenOver) {
  QTemporaryDir dir;
  ASSERT_TRUE(test::OpenToEveryone(dir.path()));
  const QString path = dir.filePath(QStringLiteral("SMSites.cfg"));
  const QString other = dir.filePath(QStringLiteral("Channels.cfg"));
  test::WriteAll(path, "\"V3.00\"\r\n\"two\"\r\n");
  SetAsideFile f;
  ASSERT_TRUE(test::InReadOnlyFolder(dir.path(), [&] { f = SetAsideUnreadable(path, err::TypeMismatch, 2); }));
  EXPECT_TRUE(f.movedTo.isEmpty());
  EXPECT_TRUE(WriteRefused(path));
  EXPECT_EQ(SaveSensorRegistry(path, DefaultSensorRegistry()), err::PermissionDenied);
  EXPECT_EQ(test::ReadAll(path), "\"V3.00\"\r\n\"two\"\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SMSites.cfg")});
  EXPECT_EQ(SaveSensorRegistry(other, DefaultSensorRegistry()), 0) << "other files are written as ever";
}

}  // namespace
}  // namespace zurozi
