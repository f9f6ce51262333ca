// The batch over the program's export image.
#include <QFile>

#include "batch.h"
#include "convert.h"

bool VC_ConvertRow(const QString& file, const QString& outDir, const QString& baseName, uint8_t format,
                   const ExportTargets& targets, QString& error) {
  std::string why;
  const bool converted = VC_ConvertVTF(QFile::encodeName(file).toStdString(), QFile::encodeName(outDir).toStdString(),
                                       QFile::encodeName(baseName).toStdString(), format, &why, &targets);
  if (!converted) error = QString::fromLocal8Bit(why.c_str());
  return converted;
}
