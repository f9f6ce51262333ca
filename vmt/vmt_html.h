// The HTML page of a material, coloured as the highlighter colours it.
#pragma once

#include <QString>
#include <QStringList>

#include "vmt_color.h"

class TSynVMTSyn;

// Every character of the text and the title is escaped; characters outside ASCII become
// numeric references, so the page reads the same in any encoding, and characters HTML does not
// allow in text (controls other than tab and line breaks, lone surrogates, noncharacters) become
// U+FFFD. One string per output line; the page has the given background, the text the
// window-text colour.
QStringList ExportVmtHtml(const QStringList& lines, const TSynVMTSyn& highlighter, const QString& title,
                          TColor pageColor = clWindow);
QString HtmlEscape(const QString& text);
