// The material document's work that needs no window: reading and writing material files with
// their line breaks kept, the names the save dialogs propose and settle on, the HTML page's
// lines, and validation through the texture library.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "vmt_text.h"

// A material's text as the editor holds it (lines joined by LF) and the breaks it was read with.
struct MaterialText {
  QString text;
  LineBreaks breaks;
};
MaterialText DecodeMaterial(const QByteArray& bytes);
QByteArray EncodeMaterial(const QString& text, const LineBreaks& breaks);

// The whole file; false, with the system's reason, when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* reason = nullptr);
// Writes through a temporary file and a rename, so a failed write leaves the old file whole.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// The name Save As writes to: with the first file type, ".vmt" is added unless the name
// already ends so, in any case.
QString MaterialSaveName(const QString& chosen, int filterIndex);
// The name the HTML export proposes: the extension replaced by ".html", or added.
QString HtmlProposal(const QString& bareName);
// Removes up to five leading lines that do not begin with "<".
void StripLeadingNonHtml(QStringList& lines);

enum class ValidationOutcome { Nothing, Valid, Invalid };
struct ValidationResult {
  ValidationOutcome outcome = ValidationOutcome::Nothing;
  ValidationMessage message;  // for Invalid
};
// Validates CR LF-joined material text through the texture library's strict parser.
ValidationResult ValidateMaterialText(const std::string& text);
