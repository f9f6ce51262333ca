// Readable failure output for Qt strings and browser rows.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

#include "browser.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  for (const QString& s : list) *os << ' ' << '"' << s.toStdString() << '"';
  *os << " }";
}
inline void PrintTo(const BrowserRow& row, std::ostream* os) {
  *os << '"' << row.Text.toStdString() << "\"@" << row.ItemIndex;
}
