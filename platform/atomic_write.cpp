#include "atomic_write.h"

#include <QFile>

namespace platform {

bool SaveFile(const QString& path, const QByteArray& bytes, QString* reason, LinkRule links) {
  std::string why;
  if (WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes.constData(), size_t(bytes.size()), links, &why))
    return true;
  if (reason) *reason = QFile::decodeName(why.c_str());
  return false;
}

}  // namespace platform
