// The HTML page of a material, coloured as the highlighter colours it.
#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

class TSynVMTSyn;

// Every character of the text and the title is escaped; characters outside ASCII become
// numeric references, so the page reads the same in any encoding. One string per output line.
QStringList ExportVmtHtml(const QStringList& lines, const TSynVMTSyn& highlighter, const QString& title,
                          const QPalette& palette);
QString HtmlEscape(const QString& text);
