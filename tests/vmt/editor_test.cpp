// The editor widget, the highlighter on it, the completion popup and the HTML export.
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

#include "vmt_completion.h"
#include "vmt_document.h"
#include "vmt_editor.h"
#include "vmt_highlighter.h"
#include "vmt_html.h"
#include "vmt_keywords.h"

namespace {

const char* kKeywords =
    "{$BEGIN NAMES}\n"
    "LightmappedGeneric // Brush surfaces\n"
    "{$BEGIN $PARAMETRES}\n"
    "$basetexture // Base texture\n"
    "$basetexture2\n"
    "$basealphaenvmapmask\n"
    "$bumpmap\n"
    "{$BEGIN %PARAMETRES}\n"
    "%keywords\n"
    "{$BEGIN NAMES}\n"
    "plain\n";

// The format the highlighter gave the character at pos of a block.
QTextCharFormat FormatAt(const QTextBlock& block, int pos) {
  for (const QTextLayout::FormatRange& r : block.layout()->formats())
    if (pos >= r.start && pos < r.start + r.length) return r.format;
  return QTextCharFormat();
}

bool RowHasColour(const QImage& image, const QRect& row, const QColor& colour) {
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

}  // namespace

class EditorTest : public QObject {
  Q_OBJECT

 private:
  TVexaEditor* editor = nullptr;
  TSynVMTSyn* highlighter = nullptr;
  TSynCompletionProposal* completion = nullptr;

  void TypeWithCompletion(const QString& text) {
    for (QChar c : text) {
      QTest::keyClick(editor, c.toLatin1());
      QCoreApplication::processEvents();
    }
  }

 private slots:
  void init() {
    ParseKeywordText(kKeywords);
    editor = new TVexaEditor;
    highlighter = new TSynVMTSyn(editor);
    editor->SetHighlighter(highlighter);
    completion = new TSynCompletionProposal(editor);
    completion->SetEditor(editor);
    QFont f(QStringLiteral("DejaVu Sans Mono"), 9);
    f.setStyleStrategy(QFont::NoAntialias);
    editor->setFont(f);
    connect(editor, &TVexaEditor::Changed, editor, [this] { CompletionOnEditorChange(*editor, *completion, true); });
    editor->resize(500, 300);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    editor->setFocus();
  }

  void cleanup() {
    delete editor;
    ParseKeywordText("");
  }

  void highlighterColoursTokens() {
    editor->SetTextFromCode(QStringLiteral("\"LightmappedGeneric\"\n{\n\t\"$basetexture\" \"a\" // note\n}"));
    const QTextBlock line3 = editor->document()->findBlockByNumber(2);
    QCOMPARE(FormatAt(editor->document()->firstBlock(), 1).foreground().color(), QColor(0x00, 0x00, 0x80));
    QCOMPARE(FormatAt(line3, 2).foreground().color(), QColor(0x80, 0x00, 0x80));
    QCOMPARE(FormatAt(line3, 13).foreground().color(), QColor(0x80, 0x00, 0x80));
    const QTextCharFormat comment = FormatAt(line3, 20);
    QCOMPARE(comment.foreground().color(), QColor(0x00, 0x80, 0x00));
    QVERIFY(comment.fontItalic());
    QVERIFY(!FormatAt(line3, 17).hasProperty(QTextFormat::ForegroundBrush));  // the value: Text, not set

    highlighter->KeyAttri->Foreground = 0x0000FF;
    highlighter->KeyAttri->Style = fsBold | fsStrikeOut;
    highlighter->AttributesChanged();
    const QTextCharFormat key = FormatAt(editor->document()->findBlockByNumber(2), 2);
    QCOMPARE(key.foreground().color(), QColor(255, 0, 0));
    QCOMPARE(key.fontWeight(), int(QFont::Bold));
    QVERIFY(key.fontStrikeOut());
  }

  // The shipped keyword file colours shader names, fallback, level and proxy blocks and $ words
  // as real materials use them, and offers its names for completion.
  void shippedKeywordsColourRealMaterials() {
    QVERIFY(LoadKeywordFile(MORVANE_DATA_DIR "/vmtdata.cfg"));
    QStringList materials = {QStringLiteral(
        "\"LightmappedGeneric\"\n{\n\t\"$basetexture\" \"a\"\n\t\"$glowcolor\" \"[1 1 1]\"\n"
        "\t\"LightmappedGeneric_DX9\"\n\t{\n\t\t\"$envmap\" \"env_cubemap\"\n\t}\n"
        "\t\"LightmappedGeneric_HDR_DX9\"\n\t{\n\t}\n\t\">=dx90\"\n\t{\n\t}\n\t\"<dx90_20b\"\n\t{\n\t}\n"
        "\t\"Proxies\"\n\t{\n\t\t\"Sine\"\n\t\t{\n\t\t\t\"resultVar\" \"$alpha\"\n\t\t}\n\t}\n}"),
                             // the ropes of later games
                             QStringLiteral("\"SplineRope\"\n{\n\t\"$basetexture\" \"cable/cable\"\n"
                                            "\t\"$bumpmap\" \"cable/cablenormalmap\"\n\t\"$shadowdepth\" \"0\"\n}")};
    QDirIterator samples(QStringLiteral(MORVANE_FIXTURES_DIR "/vmt"), {QStringLiteral("*.vmt")}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (samples.hasNext()) {
      QFile sample(samples.next());
      QVERIFY(sample.open(QIODevice::ReadOnly));
      materials << QString::fromLatin1(sample.readAll()).remove(QLatin1Char('\r'));
    }
    const QColor header(0x00, 0x00, 0x80), key(0x80, 0x00, 0x80);
    const QRegularExpression blockName(QStringLiteral("^\\s*\"?([^\"\\s{}]+)\"?\\s*$"));
    const QRegularExpression dollarWord(QStringLiteral("\"(\\$[^\"\\s\\[]+)\""));
    for (const QString& material : materials) {
      editor->SetTextFromCode(material);
      for (QTextBlock block = editor->document()->firstBlock(); block.isValid(); block = block.next()) {
        const QString next = block.next().isValid() ? block.next().text().trimmed() : QString();
        const QRegularExpressionMatch name = blockName.match(block.text());
        if (name.hasMatch() && (block.blockNumber() == 0 || next.startsWith(QLatin1Char('{'))))
          QVERIFY2(FormatAt(block, name.capturedStart(1)).foreground().color() == header, qPrintable(name.captured(1)));
        for (auto it = dollarWord.globalMatch(block.text().section(QStringLiteral("//"), 0, 0)); it.hasNext();) {
          const QRegularExpressionMatch word = it.next();
          QVERIFY2(FormatAt(block, word.capturedStart(1)).foreground().color() == key, qPrintable(word.captured(1)));
        }
      }
    }
    completion->ItemList = &CompletionItemList;
    editor->SetTextFromCode(QString());
    TypeWithCompletion(QStringLiteral("\t\"$glowc"));
    QVERIFY(completion->IsShown());
    QCOMPARE(completion->Form()->AssignedList.front(), std::string("$glowcolor"));
  }

  void attributeIndexAndDefaults() {
    QCOMPARE(highlighter->GetAttribCount(), 9);
    const char* names[] = {"Comment", "Header", "Key", "Number", "Parametre", "Quote", "Space", "Symbol", "Text"};
    for (int i = 0; i < 9; ++i) QCOMPARE(highlighter->GetAttribute(i)->Name, std::string(names[i]));
    QVERIFY(highlighter->GetAttribute(9) == nullptr);
    QVERIFY(highlighter->GetAttribute(-1) == nullptr);
    QCOMPARE(highlighter->ParametreAttri->Foreground, 0x004599);
    QCOMPARE(highlighter->TextAttri->Foreground, vmt_color::clNone);
    QCOMPARE(TSynVMTSyn::GetLanguageName(), QStringLiteral("VMT"));
    QCOMPARE(TSynVMTSyn::GetSampleSource().size(), 102);
    QVERIFY(TSynVMTSyn::GetSampleSource().startsWith(QStringLiteral("\"LightmappedGeneric\"\r\n{\r\n\t\"$basetexture\"")));
    QVERIFY(TSynVMTSyn::IsIdentChar('_') && TSynVMTSyn::IsIdentChar(0xC0) && !TSynVMTSyn::IsIdentChar(0xD7));
  }

  void changedReportsUserEditsOnly() {
    QSignalSpy changed(editor, &TVexaEditor::Changed);
    editor->SetTextFromCode(QStringLiteral("\"$basetexture\" \"a\""));
    highlighter->AttributesChanged();
    editor->ClearFromCode();
    editor->setPlainText(QStringLiteral("set by a caller"));
    editor->clear();
    QCOMPARE(changed.count(), 0);
    QVERIFY(!editor->document()->isUndoAvailable());
    QTest::keyClick(editor, 'x');
    QCOMPARE(changed.count(), 1);
    editor->undo();
    QCOMPARE(changed.count(), 2);
    editor->redo();
    QCOMPARE(editor->toPlainText(), QStringLiteral("x"));
    QCOMPARE(changed.count(), 3);
  }

  // A material whose lines end in four different breaks, edited as a user would.
  void editsKeepTheBreaksOfUntouchedLines() {
    const QByteArray original = "a\r\nbb\ncc\rdd\r\r\nee";
    const auto place = [this](int line, int column) {
      QTextCursor c(editor->document()->findBlockByNumber(line));
      c.setPosition(c.position() + column);
      editor->setTextCursor(c);
    };
    const auto select = [this](int fromLine, int fromColumn, int toLine, int toColumn) {
      QTextCursor c(editor->document()->findBlockByNumber(fromLine));
      c.setPosition(c.position() + fromColumn);
      c.setPosition(editor->document()->findBlockByNumber(toLine).position() + toColumn, QTextCursor::KeepAnchor);
      editor->setTextCursor(c);
    };
    const auto paste = [this](const QString& text) {
      QApplication::clipboard()->setText(text);
      editor->paste();
    };
    const struct {
      const char* edit;
      std::function<void()> apply;
      QByteArray saved;
    } rows[] = {
        {"type and remove a character", [&] { place(2, 1); QTest::keyClick(editor, 'x'); QTest::keyClick(editor, Qt::Key_Backspace); }, original},
        {"Enter inside a line", [&] { place(2, 1); QTest::keyClick(editor, Qt::Key_Return); }, "a\r\nbb\nc\r\nc\rdd\r\r\nee"},
        {"Shift+Enter inside a line", [&] { place(2, 1); QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier); }, "a\r\nbb\nc\r\nc\rdd\r\r\nee"},
        {"Enter after text typed into an emptied line", [&] { select(3, 0, 3, 2); QTest::keyClick(editor, Qt::Key_Delete); QTest::keyClicks(editor, "x"); QTest::keyClick(editor, Qt::Key_Return); }, "a\r\nbb\ncc\rx\r\n\r\r\nee"},
        {"Backspace joins two lines", [&] { place(2, 0); QTest::keyClick(editor, Qt::Key_Backspace); }, "a\r\nbbcc\rdd\r\r\nee"},
        {"Delete joins two lines", [&] { place(1, 2); QTest::keyClick(editor, Qt::Key_Delete); }, "a\r\nbbcc\rdd\r\r\nee"},
        {"whole lines deleted", [&] { select(1, 0, 3, 0); QTest::keyClick(editor, Qt::Key_Delete); }, "a\r\ndd\r\r\nee"},
        {"a selection across lines deleted", [&] { select(1, 1, 3, 1); QTest::keyClick(editor, Qt::Key_Delete); }, "a\r\nbd\r\r\nee"},
        {"pasted lines", [&] { place(3, 0); paste(QStringLiteral("p\nq\r\nr\u2028s")); }, "a\r\nbb\ncc\rp\r\nq\r\nr\r\nsdd\r\r\nee"},
        {"lines pasted into an emptied line", [&] { select(3, 0, 3, 2); QTest::keyClick(editor, Qt::Key_Delete); paste(QStringLiteral("p\nq")); }, "a\r\nbb\ncc\rp\r\nq\r\r\nee"},
        {"a line cut and pasted elsewhere", [&] { select(1, 0, 2, 0); editor->cut(); place(3, 0); editor->paste(); }, "a\r\ncc\rdd\r\r\nbb\r\nee"},
        {"lines replaced by as many lines", [&] { select(1, 0, 3, 2); editor->ReplaceSelection(QStringLiteral("//bb\n//cc\n//dd")); }, "a\r\n//bb\n//cc\r//dd\r\r\nee"},
        {"lines replaced by more lines", [&] { select(1, 0, 2, 2); editor->ReplaceSelection(QStringLiteral("1\n2\n3")); }, "a\r\n1\n2\r\n3\rdd\r\r\nee"},
    };
    for (const auto& r : rows) {
      const MaterialText material = DecodeMaterial(original);
      editor->SetTextFromCode(material.text, material.breaks);
      r.apply();
      QVERIFY2(EncodeMaterial(editor->Text(), editor->Breaks()) == r.saved, r.edit);
      while (editor->document()->isUndoAvailable()) editor->undo();
      QVERIFY2(EncodeMaterial(editor->Text(), editor->Breaks()) == original, r.edit);
      while (editor->document()->isRedoAvailable()) editor->redo();
      QVERIFY2(EncodeMaterial(editor->Text(), editor->Breaks()) == r.saved, r.edit);
    }
    editor->ClearFromCode();
    QTest::keyClicks(editor, "a");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(EncodeMaterial(editor->Text(), editor->Breaks()), QByteArray("a\r\n"));
  }

  void characterWithoutAByteBecomesQuestionMark() {
    editor->SetTextFromCode(QString());
    for (const QString& typed : {QString(QChar(0x4E2D)), QStringLiteral("\xE9")}) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
      QApplication::sendEvent(editor, &press);
    }
    QApplication::clipboard()->setText(QString(QChar(0x263A)));
    editor->paste();
    QCOMPARE(editor->toPlainText(), QStringLiteral("?\xE9?"));
  }

  void droppedFilesAreNotText() {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.vmt"))});
    files.setText(QStringLiteral("/tmp/a.vmt"));
    QVERIFY(!editor->canInsertFromMimeData(&files));
    QMimeData text;
    text.setText(QStringLiteral("\"$bumpmap\""));
    QVERIFY(editor->canInsertFromMimeData(&text));
  }

  void gutterGrowsWithTheLineCount() {
    editor->SetTextFromCode(QStringLiteral("a"));
    const int two = editor->GutterWidth();
    editor->SetTextFromCode(QString(QStringLiteral("a\n")).repeated(1000));
    QVERIFY(editor->GutterWidth() > two);
    QCOMPARE(editor->viewport()->x() - editor->contentsRect().x(), editor->GutterWidth());
    editor->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
    QCOMPARE(editor->tabStopDistance(), 4.0 * editor->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  }

  void activeLineFollowsTheCaret() {
    editor->SetTextFromCode(QStringLiteral("a\nb\nc"));
    QVERIFY(editor->extraSelections().isEmpty());
    editor->SetActiveLineColor(0x00FFFF);
    editor->SetCaretY(3);
    const auto sel = editor->extraSelections();
    QCOMPARE(sel.size(), 1);
    QCOMPARE(sel[0].format.background().color(), QColor(255, 255, 0));
    QCOMPARE(sel[0].cursor.blockNumber(), 2);
    editor->SetCaretY(99);
    QCOMPARE(editor->CaretY(), 3);
  }

  void completionOpensOnTheThirdCharacterAndCompletesWithAQuote() {
    editor->SetTextFromCode(QString());
    TypeWithCompletion(QStringLiteral("\t\"$b"));
    QVERIFY(!completion->IsShown());
    TypeWithCompletion(QStringLiteral("a"));
    QVERIFY(completion->IsShown());
    QCOMPARE(CompletionQuoteChar, '"');
    QTest::keyClick(completion->Form(), 's');  // keys that reach the popup belong to the editor
    QVERIFY(completion->IsShown());
    QCOMPARE(editor->LineText(), QStringLiteral("\t\"$bas"));
    const auto& list = completion->Form()->AssignedList;
    QCOMPARE(list, (std::vector<std::string>{"$basetexture", "$basetexture2", "$basealphaenvmapmask"}));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!completion->IsShown());
    QCOMPARE(editor->LineText(), QStringLiteral("\t\"$basetexture\""));
    QCOMPARE(editor->CaretX(), editor->LineText().size() + 1);
    QCOMPARE(editor->document()->blockCount(), 1);  // Enter went to the popup, not the text
  }

  void completionClosesOnBlankAndWhitespaceLines() {
    editor->SetTextFromCode(QString());
    TypeWithCompletion(QStringLiteral("$bum"));
    QVERIFY(completion->IsShown());
    QCOMPARE(CompletionQuoteChar, '+');
    TypeWithCompletion(QStringLiteral(" "));
    QVERIFY(!completion->IsShown());

    editor->SetTextFromCode(QStringLiteral("   "));
    editor->moveCursor(QTextCursor::End);
    TypeWithCompletion(QStringLiteral("$bu"));
    QVERIFY(completion->IsShown());
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier);  // ignored by the popup
    QVERIFY(completion->IsShown());
    QCOMPARE(editor->LineText(), QStringLiteral("   $bu"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editor->LineText(), QStringLiteral("   "));
    QVERIFY(!completion->IsShown());
  }

  void tabCompletesWithoutAQuoteOutsideQuotes() {
    editor->SetTextFromCode(QStringLiteral("x"));
    editor->moveCursor(QTextCursor::End);
    TypeWithCompletion(QStringLiteral(" $bum"));
    QVERIFY(completion->IsShown());
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(!completion->IsShown());
    QCOMPARE(editor->LineText(), QStringLiteral("x $bumpmap"));
    QCOMPARE(editor->document()->blockCount(), 1);
  }

  void clickOrFocusElsewhereClosesThePopup() {
    QLineEdit other(editor);  // another control of the same window
    other.show();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->setFocus();
    editor->SetTextFromCode(QString());
    TypeWithCompletion(QStringLiteral("$bas"));
    QVERIFY(completion->IsShown());
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!completion->IsShown());
    editor->moveCursor(QTextCursor::End);
    TypeWithCompletion(QStringLiteral("e"));
    QVERIFY(completion->IsShown());
    other.setFocus(Qt::TabFocusReason);
    QVERIFY(!completion->IsShown());
    editor->setFocus();
    TypeWithCompletion(QStringLiteral("t"));
    QVERIFY(completion->IsShown());
    editor->move(editor->pos() + QPoint(30, 20));  // the window moves away from the popup
    QTRY_VERIFY(!completion->IsShown());
    // The popup stands above every window while shown: another window taking the keyboard
    // (another program's, or another of ours) closes it.
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->setFocus();
    TypeWithCompletion(QStringLiteral("e"));
    QVERIFY(completion->IsShown());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(!completion->IsShown());
  }

  void completionIsOffOrFindsNothing() {
    disconnect(editor, &TVexaEditor::Changed, editor, nullptr);
    connect(editor, &TVexaEditor::Changed, editor, [this] { CompletionOnEditorChange(*editor, *completion, false); });
    TypeWithCompletion(QStringLiteral("$bas"));
    QVERIFY(!completion->IsShown());
    disconnect(editor, &TVexaEditor::Changed, editor, nullptr);
    connect(editor, &TVexaEditor::Changed, editor, [this] { CompletionOnEditorChange(*editor, *completion, true); });
    editor->SetTextFromCode(QString());
    TypeWithCompletion(QStringLiteral("zzz"));
    QVERIFY(!completion->IsShown());
  }

  void popupKeysMoveTheSelectionWithoutWrapping() {
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i) items.push_back("$item" + std::to_string(100 + i));
    completion->ItemList = &items;
    editor->SetTextFromCode(QString());
    TypeWithCompletion(QStringLiteral("$it"));
    QVERIFY(completion->IsShown());
    TSynBaseCompletionProposalForm* form = completion->Form();
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
      int position;
    } steps[] = {{Qt::Key_Up, {}, 0},         {Qt::Key_Down, {}, 1},      {Qt::Key_PageDown, {}, 9},
                 {Qt::Key_PageDown, {}, 17},  {Qt::Key_PageDown, {}, 19}, {Qt::Key_Down, {}, 19},
                 {Qt::Key_Home, {}, 0},       {Qt::Key_End, {}, 19},      {Qt::Key_Up, Qt::ControlModifier, 0},
                 {Qt::Key_Down, Qt::ControlModifier, 19}, {Qt::Key_PageUp, {}, 11}};
    for (const auto& s : steps) {
      QTest::keyClick(editor, s.key, s.mods);
      QCOMPARE(form->Position, s.position);
    }
    QVERIFY(form->ScrollPosition <= form->Position && form->Position < form->ScrollPosition + 8);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!completion->IsShown());
    QCOMPARE(editor->LineText(), QStringLiteral("$it"));
  }

  void popupIsEightRowsAndDrawsKindsAndDescriptions() {
    editor->SetColor(0xFFFFFF);
    editor->SetSelectedColors(0x800000, 0xFFFFFF);
    editor->SetTextFromCode(QString());
    const std::vector<std::string> items = {"$basetexture", "LightmappedGeneric", "plainword"};
    completion->ItemList = &items;
    completion->ActivateCompletion();  // empty word: every entry
    TSynBaseCompletionProposalForm* form = completion->Form();
    QVERIFY(form->IsShown());
    QCOMPARE(form->height(), 8 * form->ItemHeight + 2 * form->FrameWidth());
    int w = 1, h = 0;
    form->CanResize(w, h);
    QCOMPARE(w, form->ScrollBarWidth() + 2 * form->FrameWidth());

    form->SetPosition(2);  // the plain word is selected
    const QImage image = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int fw = form->FrameWidth(), rowH = form->ItemHeight;
    const int listW = form->width() - 2 * fw - form->ScrollBarWidth();
    auto row = [&](int i) { return QRect(fw, fw + i * rowH, listW, rowH); };
    QVERIFY(RowHasColour(image, row(0), QColor(0x80, 0x00, 0x80)));  // Key colour
    QVERIFY(RowHasColour(image, row(1), QColor(0x00, 0x00, 0x80)));  // Header colour
    QVERIFY(RowHasColour(image, row(2), QColor(0x00, 0x00, 0x80)));   // selection background
    QVERIFY(RowHasColour(image, row(2), QColor(255, 255, 255)));      // selection text
    for (int i = 3; i < 8; ++i) {
      QVERIFY(!RowHasColour(image, row(i), QColor(0, 0, 0)));
      QVERIFY(!RowHasColour(image, row(i), QColor(0x00, 0x00, 0x80)));
    }

    // The description starts 4 pixels after the entry's text, in the Text colour (black here).
    const QFontMetrics fm(form->font());
    const int descX = fw + form->Margin + fm.horizontalAdvance(QStringLiteral("$basetexture")) + 4;
    QVERIFY(!RowHasColour(image, QRect(descX - 3, fw, 3, rowH), QColor(0, 0, 0)));
    QVERIFY(RowHasColour(image, QRect(descX, fw, fm.horizontalAdvance(QStringLiteral("(Base")), rowH), QColor(0, 0, 0)));
  }

  void htmlEscapeHidesWhatHtmlForbids() {
    const struct {
      QString text;
      const char* escaped;
    } rows[] = {
        {QStringLiteral("a\tb"), "a\tb"},
        {QString(QChar(0)) + QChar(0x0C) + QChar(0x1F) + QChar(0x7F), "&#65533;&#65533;&#65533;&#65533;"},
        {QString(QChar(0x81)) + QChar(0x9D) + QChar(0xA0), "&#65533;&#65533;&#160;"},  // unassigned cp1252 bytes
        {QString(QChar(0x20AC)), "&#8364;"},
        {QString::fromUcs4(U"\U0001F600"), "&#128512;"},
        {QString(QChar(0xD83D)) + QLatin1Char('x') + QChar(0xDE00), "&#65533;x&#65533;"},  // lone surrogates
        {QString(QChar(0xFDD0)) + QChar(0xFFFE) + QString::fromUcs4(U"\U0010FFFF"), "&#65533;&#65533;&#65533;"},
    };
    for (const auto& r : rows) QCOMPARE(HtmlEscape(r.text), QString::fromLatin1(r.escaped));
  }

  void htmlExportEscapesAndColours() {
    const QStringList lines = {QStringLiteral("\"LightmappedGeneric\" // <b>&"), QStringLiteral("\t\"$basetexture\" \"caf\xE9\"")};
    const QStringList html = ExportVmtHtml(lines, *highlighter, QStringLiteral("a<b>&\".vmt"));
    QVERIFY(html.first().startsWith(QLatin1Char('<')));
    const QString page = html.join(QStringLiteral("\r\n"));
    QVERIFY(page.contains(QStringLiteral("<title>a&lt;b&gt;&amp;&quot;.vmt</title>")));
    QVERIFY(page.contains(QStringLiteral("<span style=\"color:#000080\">LightmappedGeneric</span>")));
    QVERIFY(page.contains(QStringLiteral("<span style=\"color:#008000;font-style:italic\">// &lt;b&gt;&amp;</span>")));
    QVERIFY(page.contains(QStringLiteral("<span style=\"color:#800080\">$basetexture</span>")));
    QVERIFY(page.contains(QStringLiteral("caf&#233;")));
    QVERIFY(!page.contains(QStringLiteral("<b>")));
    QVERIFY(page.contains(QStringLiteral("'Courier New'")));
  }
};

QTEST_MAIN(EditorTest)
#include "editor_test.moc"
