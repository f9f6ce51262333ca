// VMT_Editor.ini read into and written from the highlighter, the editor and the popup.
#include <QFontDatabase>
#include <QTest>

#include "ini_file.h"
#include "skin.h"
#include "vmt_appearance.h"
#include "vmt_completion.h"
#include "vmt_editor.h"
#include "vmt_highlighter.h"

class AppearanceTest : public QObject {
  Q_OBJECT

  struct Objects {
    TVexaEditor editor;
    TSynVMTSyn highlighter;
    TSynCompletionProposal completion;
    Objects() {
      editor.SetHighlighter(&highlighter);
      editor.SetSelectedColors(SkinSelectionColor, SkinSelectionTextColor);
      completion.SetEditor(&editor);
    }
  };

 private slots:
  void initTestCase() {
    SkinSelectionColor = 0x00827156;
    SkinSelectionTextColor = 0x00FFFFFF;
  }

  void onlyTheKeysPresentChangeAnything() {
    Objects o, fresh;
    ReadEditorSettings(TIniFile::FromBytes("[key]\r\ncolor=255\r\n"), o.highlighter, o.editor, &o.completion);
    QCOMPARE(o.highlighter.KeyAttri->Foreground, 0x0000FF);
    for (int i = 0; i < 9; ++i)
      if (i != 2) QCOMPARE(*o.highlighter.GetAttribute(i), *fresh.highlighter.GetAttribute(i));
    QCOMPARE(o.editor.Color(), clWindow);
    QCOMPARE(o.editor.ActiveLineColor(), clBtnFace);
    QCOMPARE(o.editor.SelectedBackground(), SkinSelectionColor);
    QCOMPARE(o.editor.font().family(), QStringLiteral("Consolas"));
    QCOMPARE(o.editor.font().pointSize(), 9);
    QCOMPARE(o.completion.Font(), o.editor.font());
  }

  void numberFormsAndStyleBits() {
    const struct {
      const char* value;
      int32_t color;
    } colors[] = {{"$0000FF", 0xFF}, {"0xFF", 0xFF}, {"0XFF", 0xFF}, {"$FF000005", clWindow}, {"-16777211", clWindow},
                  {"536870911", 0x1FFFFFFF}, {"junk", 0x800080}, {"", 0x800080}};
    for (const auto& c : colors) {
      Objects o;
      ReadEditorSettings(TIniFile::FromBytes(QByteArray("[KEY]\nColor=") + c.value + "\n"), o.highlighter, o.editor,
                         nullptr);
      QCOMPARE(o.highlighter.KeyAttri->Foreground, c.color);
    }
    const std::pair<const char*, uint8_t> styles[] = {{"18", fsItalic}, {"15", 15}, {"0", 0}, {"x", fsItalic}};
    for (auto [value, style] : styles) {
      Objects o;
      ReadEditorSettings(TIniFile::FromBytes(QByteArray("[COMMENT]\nStyle=") + value + "\n"), o.highlighter, o.editor,
                         nullptr);
      QCOMPARE(o.highlighter.CommentAttri->Style, style);
    }
  }

  void editorDataAndFont() {
    Objects o;
    ReadEditorSettings(TIniFile::FromBytes("[EDITORDATA]\nSelectedColor=1\nSelectedTextColor=2\nBackground=3\n"
                                           "ActiveLine=4\n[FONT]\nName=DejaVu Sans\nSize=14\n"),
                       o.highlighter, o.editor, &o.completion);
    QCOMPARE(o.editor.SelectedBackground(), 1);
    QCOMPARE(o.editor.SelectedForeground(), 2);
    QCOMPARE(o.editor.Color(), 3);
    QCOMPARE(o.editor.ActiveLineColor(), 4);
    QCOMPARE(o.editor.font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(o.editor.font().pointSize(), 14);
    QCOMPARE(o.completion.Font().pointSize(), 14);
    // The popup follows later changes of the editor's font.
    o.editor.setFont(EditorFont(QStringLiteral("DejaVu Sans Mono"), 11));
    QCOMPARE(o.completion.Font().pointSize(), 11);
    // An absurd size is kept readable.
    ReadEditorSettings(TIniFile::FromBytes("[FONT]\nSize=100000\n"), o.highlighter, o.editor, nullptr);
    QVERIFY(o.editor.font().pointSize() <= 96);
  }

  void savingDefaultsDeletesTheEditorKeys() {
    Objects o;
    ReadEditorSettings(TIniFile::FromBytes(QByteArray()), o.highlighter, o.editor, nullptr);
    TIniFile ini = TIniFile::FromBytes("[EDITORDATA]\r\nSelectedColor=1\r\nBackground=3\r\nOther=x\r\n[FONT]\r\nName=Arial\r\nSize=12\r\n");
    WriteEditorSettings(ini, o.highlighter, o.editor);
    const QByteArray bytes = ini.ToBytes();
    for (const char* key : {"SelectedColor", "SelectedTextColor", "Background", "ActiveLine", "Name", "Size"})
      QVERIFY2(!bytes.contains(QByteArray(key) + "="), key);
    QVERIFY(bytes.contains("Other=x"));
    const char* sections[] = {"COMMENT", "HEADER", "KEY", "NUMBER", "PARAMETRE", "QUOTE", "SPACE", "SYMBOL", "TEXT"};
    qsizetype last = -1;
    for (const char* s : sections) {
      const qsizetype at = bytes.indexOf(QByteArray("[") + s + "]");
      QVERIFY2(at > last, s);
      last = at;
    }
    QCOMPARE(ini.ReadInteger("COMMENT", "Color", 0), 0x008000);
    QCOMPARE(ini.ReadInteger("COMMENT", "Style", 0), 2);
    QCOMPARE(ini.ReadString("TEXT", "Color", ""), QByteArray("536870911"));
    QCOMPARE(ini.ReadInteger("TEXT", "Style", 9), 0);
    QCOMPARE(ini.ReadString("QUOTE", "Color", ""), QByteArray("536870911"));
  }

  void changedValuesRoundTrip() {
    Objects o;
    o.highlighter.NumberAttri->Foreground = 0x123456;
    o.highlighter.NumberAttri->Style = fsBold | fsUnderline;
    o.editor.SetColor(0);
    o.editor.SetActiveLineColor(clWindow);
    o.editor.SetSelectedColors(0x0000FF, 0x00FF00);
    o.editor.setFont(EditorFont(QStringLiteral("consolas"), 10));  // differs from the default in case
    TIniFile ini = TIniFile::FromBytes(QByteArray());
    WriteEditorSettings(ini, o.highlighter, o.editor);
    QCOMPARE(ini.ReadString("EDITORDATA", "Background", ""), QByteArray("0"));
    QCOMPARE(ini.ReadString("EDITORDATA", "ActiveLine", ""), QByteArray("-16777211"));
    QCOMPARE(ini.ReadString("FONT", "Name", ""), QByteArray("consolas"));
    QCOMPARE(ini.ReadString("FONT", "Size", ""), QByteArray("10"));

    Objects back;
    ReadEditorSettings(TIniFile::FromBytes(ini.ToBytes()), back.highlighter, back.editor, nullptr);
    QCOMPARE(*back.highlighter.NumberAttri, *o.highlighter.NumberAttri);
    QCOMPARE(back.editor.Color(), 0);
    QCOMPARE(back.editor.ActiveLineColor(), clWindow);
    QCOMPARE(back.editor.SelectedBackground(), 0x0000FF);
    QCOMPARE(back.editor.SelectedForeground(), 0x00FF00);
    QCOMPARE(back.editor.font().family(), QStringLiteral("consolas"));
  }
};

QTEST_MAIN(AppearanceTest)
#include "appearance_test.moc"
