// Listing a large texture folder, against the plain Qt listing with a file-info test for each
// entry. Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "browser.h"
#include "ratio_main.h"

namespace {

struct BigFolder {
  QTemporaryDir dir;
  QString path;
  BigFolder() {
    path = dir.path() + "/";
    for (int i = 0; i < 20000; ++i) {
      const char* ext = i % 3 == 0 ? ".vtf" : i % 3 == 1 ? ".vmt" : ".txt";
      QFile(path + QStringLiteral("texture_%1").arg(i) + ext).open(QIODevice::WriteOnly);
    }
    for (int i = 0; i < 200; ++i) QDir(path).mkdir(QStringLiteral("folder_%1").arg(i));
  }
};

BigFolder& folder() {
  static BigFolder f;
  return f;
}

void Reference_QDirWithFileInfo(benchmark::State& state) {
  const QString path = folder().path;
  for (auto _ : state) {
    QStringList rows;
    for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::Name | QDir::IgnoreCase)) {
      const QFileInfo info(path + name);
      if (info.isDir())
        rows << QLatin1Char('*') + name;
      else if (info.isFile() && LowerExtension(name) == QLatin1String(".vtf"))
        rows << QLatin1Char('>') + name;
    }
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(Reference_QDirWithFileInfo)->Unit(benchmark::kMillisecond);

void ListFolderRows20000(benchmark::State& state) {
  const QString path = folder().path;
  for (auto _ : state) {
    BrowserRows rows;
    ListFolderRows(path, true, rows);
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(ListFolderRows20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatio(argc, argv, "ListFolderRows", "Reference", "folder listing: %.2fx the time of the plain Qt listing\n");
}
