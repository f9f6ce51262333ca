#include "vmt_appearance.h"

#include <QFontDatabase>

#include <algorithm>

#include "ini_file.h"
#include "skin.h"
#include "vmt_ansi.h"
#include "vmt_completion.h"
#include "vmt_editor.h"
#include "vmt_highlighter.h"

namespace {

constexpr char kEditorData[] = "EDITORDATA";
constexpr char kFont[] = "FONT";
constexpr char kDefaultFontName[] = "Consolas";
constexpr int kDefaultFontSize = 9;

QByteArray SectionOf(const TSynHighlighterAttributes& attr) {
  return QByteArray::fromStdString(vmt_ansi::UpperCase(attr.Name));
}

void WriteOrDelete(TIniFile& ini, const char* key, int32_t value, int32_t fallback) {
  if (value != fallback) ini.WriteInteger(kEditorData, key, value);
  else ini.DeleteKey(kEditorData, key);
}

}  // namespace

QFont EditorFont(const QString& name, int pointSize) {
  QFont font(name);
  if (!QFontDatabase::hasFamily(name))
    font.setFamilies({name, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(std::clamp(pointSize, 4, 96));
  return font;
}

void ReadEditorSettings(const TIniFile& ini, TSynVMTSyn& highlighter, TVexaEditor& editor,
                        TSynCompletionProposal* completion) {
  for (int i = 0; i < highlighter.GetAttribCount(); ++i) {
    TSynHighlighterAttributes& attr = *highlighter.GetAttribute(i);
    const QByteArray section = SectionOf(attr);
    attr.Foreground = ini.ReadInteger(section, "Color", attr.Foreground);
    attr.Style = static_cast<uint8_t>(ini.ReadInteger(section, "Style", attr.Style) & 15);
  }
  highlighter.AttributesChanged();
  editor.SetSelectedColors(ini.ReadInteger(kEditorData, "SelectedColor", SkinSelectionColor),
                           ini.ReadInteger(kEditorData, "SelectedTextColor", SkinSelectionTextColor));
  editor.SetColor(ini.ReadInteger(kEditorData, "Background", clWindow));
  editor.SetActiveLineColor(ini.ReadInteger(kEditorData, "ActiveLine", clBtnFace));
  const QString name = QString::fromLocal8Bit(ini.ReadString(kFont, "Name", kDefaultFontName));
  editor.setFont(EditorFont(name, ini.ReadInteger(kFont, "Size", kDefaultFontSize)));
  if (completion) completion->SetFont(editor.font());
}

void WriteEditorSettings(TIniFile& ini, const TSynVMTSyn& highlighter, const TVexaEditor& editor) {
  for (int i = 0; i < highlighter.GetAttribCount(); ++i) {
    const TSynHighlighterAttributes& attr = *highlighter.GetAttribute(i);
    const QByteArray section = SectionOf(attr);
    ini.WriteInteger(section, "Color", attr.Foreground);
    ini.WriteInteger(section, "Style", attr.Style);
  }
  WriteOrDelete(ini, "SelectedColor", editor.SelectedBackground(), SkinSelectionColor);
  WriteOrDelete(ini, "SelectedTextColor", editor.SelectedForeground(), SkinSelectionTextColor);
  WriteOrDelete(ini, "Background", editor.Color(), clWindow);
  WriteOrDelete(ini, "ActiveLine", editor.ActiveLineColor(), clBtnFace);
  const QString name = editor.font().family();
  if (name != QLatin1String(kDefaultFontName)) ini.WriteString(kFont, "Name", name.toLocal8Bit());
  else ini.DeleteKey(kFont, "Name");
  if (editor.font().pointSize() != kDefaultFontSize) ini.WriteInteger(kFont, "Size", editor.font().pointSize());
  else ini.DeleteKey(kFont, "Size");
}
