// The replay program of a fuzz target where libFuzzer is not there: feeds
// every file of the folders (and every file) named on the command line to
// the target once, in name order. Fails when it finds nothing to feed.
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

bool Feed(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return false;
  }
  const QByteArray bytes = f.readAll();
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zurozi::fuzz::InitFuzzProcess();
  int fed = 0;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg.startsWith(QLatin1Char('-'))) continue;  // libFuzzer options
    const QFileInfo info(arg);
    if (info.isDir()) {
      const QStringList names = QDir(arg).entryList(QDir::Files, QDir::Name);
      for (const QString& name : names) {
        if (!Feed(QDir(arg).filePath(name))) return 1;
        ++fed;
      }
    } else {
      if (!Feed(arg)) return 1;
      ++fed;
    }
  }
  std::printf("%d inputs replayed\n", fed);
  return fed > 0 ? 0 : 1;
}
