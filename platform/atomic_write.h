// The atomic writer for Qt callers: a whole file from a QByteArray, the reason as text.
#pragma once

#include <QByteArray>
#include <QString>

#include "atomic_file.h"

namespace platform {

// Replaces the file at path with bytes; on failure the old file stays whole and *reason (when
// given) says why. Links follow `links` (a name the user chose by default).
bool SaveFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr,
              LinkRule links = LinkRule::FollowOwn);

}  // namespace platform
