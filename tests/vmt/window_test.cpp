// The material editor in the main window: open, save, save as, close with its prompt, the HTML
// export, validation through the texture library and the editing commands.
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "message_box.h"
#include "options.h"
#include "program.h"
#include "system.h"
#include "texlib.h"
#include "vantor.h"
#include "vmt.h"

#include "dialogs.h"
#include "test_files.h"

namespace {

// Looks exactly one folder deep. A missing fixture folder gives an empty list, on which the
// callers skip their test.
QStringList fixtureMaterials() {
  QStringList paths;
  QDir root(QStringLiteral(MORVANE_FIXTURES_DIR "/vmt"));
  for (const QString& sub : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const QString& f : QDir(root.filePath(sub)).entryList({QStringLiteral("*.vmt")}, QDir::Files))
      paths << root.filePath(sub + QLatin1Char('/') + f);
  return paths;
}

// The material with every line break replaced by the row's pattern: breaks[i % size] after line i.
QByteArray withBreaks(const QByteArray& material, const QList<QByteArray>& breaks) {
  QList<QByteArray> lines = material.split('\n');
  QByteArray out;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    // The split leaves the CR of a CR LF on the line; kept, it would join the new break and change
    // the pattern under test.
    if (line.endsWith('\r')) line.chop(1);
    out += line;
    if (i + 1 < lines.size()) out += breaks[i % breaks.size()];
  }
  return out;
}

// Checks a page with Python's HTML parser against HTML's character rules: UTF-8, no control
// characters but whitespace, no C1 controls, surrogates or noncharacters, neither written nor as
// references. Prints the text inside <code>, references resolved.
const char* kHtmlCharacterCheck = R"(
import html, html.parser, sys
def forbidden(cp):
    return ((cp < 0x20 and cp not in (9, 10, 12, 13)) or 0x7f <= cp <= 0x9f or 0xd800 <= cp <= 0xdfff
            or 0xfdd0 <= cp <= 0xfdef or (cp & 0xfffe) == 0xfffe or cp == 0 or cp > 0x10ffff)
text = open(sys.argv[1], 'rb').read().decode('utf-8')
bad = ['U+%04X' % ord(c) for c in text if forbidden(ord(c))]
class Page(html.parser.HTMLParser):
    code, inCode = [], False
    def handle_starttag(self, tag, attrs): self.inCode |= tag == 'code'
    def handle_endtag(self, tag): self.inCode &= tag != 'code'
    def handle_data(self, data):
        if self.inCode: self.code.append(data)
    def handle_entityref(self, name):
        if self.inCode: self.code.append(html.unescape('&%s;' % name))
    def handle_charref(self, name):
        cp = int(name[1:], 16) if name[0] in 'xX' else int(name)
        if forbidden(cp): bad.append('&#%s;' % name)
        elif self.inCode: self.code.append(chr(cp))
page = Page(convert_charrefs=False)
page.feed(text)
page.close()
if bad:
    sys.exit('forbidden: ' + ' '.join(bad))
sys.stdout.buffer.write(''.join(page.code).encode('utf-8'))
)";

}  // namespace

// Qt Test calls init before and cleanup after each test, so every run has its own folders, a new
// window and default options. The message box hook records each request in shown_ and replies with
// answer_, which a test sets before it acts. A handler for a file or colour dialog is likewise
// registered with onNextDialog before the call that opens the dialog, because that call returns
// only after the dialog is done.
class MaterialWindowTest : public QObject {
  Q_OBJECT

 private:
  // data_ serves as the program's data folder, files_ holds the materials and pages of a test. A
  // QTemporaryDir deletes its folder when it is destroyed.
  std::unique_ptr<QTemporaryDir> data_, files_;
  std::unique_ptr<TWin_Vantor> win_;
  // Requests in the order they came. Tests clear it before a step whose boxes they count.
  std::vector<platform::MessageBoxRequest> shown_;
  QMessageBox::StandardButton answer_ = QMessageBox::Ok;

  // Looked up on each call because a test may replace the window. The cast is unchecked and holds
  // only while VexaEditor really is a TVexaEditor.
  TVexaEditor* editor() const { return static_cast<TVexaEditor*>(win_->VexaEditor); }
  QString file(const QString& name) const { return files_->filePath(name); }

  void open(const QString& path) {
    win_->VV_FileProc(path);
    QVERIFY(!editor()->isHidden());
  }

  // Has to run before startWindow: the window reads its settings from the data folder while it
  // starts, so the override and the files must be in place by then.
  void prepareData() {
    data_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    for (const char* name : {"libvtflib.so", "libhllib.so", "vmtdata.cfg"})
      QVERIFY(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + name, data_->filePath(name)));
    // Settings saved during a test go to this temporary copy and not to the folder the data came
    // from.
    platform::SetDataFolderOverride(data_->path());
    shown_.clear();
    answer_ = QMessageBox::Ok;
    platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
      shown_.push_back(r);
      return answer_;
    });
    // Both are globals and would otherwise carry over from the test before.
    Options = TOptions{};
    VMTState = TVMTState{};
  }

  void startWindow() {
    win_ = std::make_unique<TWin_Vantor>();
    QVERIFY(win_->FormCreate({}));
    CreateSideWindows();
    win_->show();
    // The tests send keys to the editor and check popups, which needs a window that is really on
    // the screen.
    QVERIFY(QTest::qWaitForWindowExposed(win_.get()));
  }

 private slots:
  void init() {
    prepareData();
    startWindow();
  }

  void cleanup() {
    // The prompt about unsaved changes depends on this flag. A test may end with edited text and
    // with answer_ still set to Cancel, which would refuse the close.
    VMTState.Modified = false;
    win_->close();
    DestroySideWindows();
    win_.reset();
    // The libraries are released only after the windows that use them are gone.
    VTFLib_Free();
    HLLib_Free();
    // The hook captures this object, and it stays in place until here so that a box raised while
    // closing is still answered.
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});
    VMTState = TVMTState{};
  }

  void appearanceFileIsReadAtStartAndWrittenOnOk() {
    // init has already started a window without the settings file, and the file is read only at
    // the start, so the whole setup is taken down and built again around it. The regular cleanup
    // then works on the second window.
    cleanup();
    prepareData();
    writeFile(data_->filePath("VMT_Editor.ini"), "[key]\r\nColor=255\r\n[FONT]\r\nSize=12\r\n");
    startWindow();
    // Colours are stored as decimal numbers: 255 is 0x0000FF. The comment colour is not in the
    // file and keeps its default.
    QCOMPARE(VMTHighlighter->KeyAttri->Foreground, 0x0000FF);
    QCOMPARE(VMTHighlighter->CommentAttri->Foreground, 0x008000);
    QCOMPARE(editor()->font().pointSize(), 12);
    QCOMPARE(SynCompletion->Font().pointSize(), 12);

    VMTHighlighter->HeaderAttri->Style = fsBold;
    QVERIFY(SaveEditorSettings());
    const QByteArray ini = readFile(data_->filePath("VMT_Editor.ini"));
    // The existing section keeps its own lower-case spelling, although the program writes its
    // section names in capitals.
    QVERIFY(ini.startsWith("[key]\r\nColor=255\r\n"));
    // This section was not in the file and is added on saving, with 8388608 for 0x800000 and 1 for
    // bold.
    QVERIFY(ini.contains("[HEADER]\r\nColor=8388608\r\nStyle=1\r\n"));
    QVERIFY(ini.contains("Size=12"));
  }

  void realMaterialsOpenUnmodifiedSaveByteForByteAndValidate() {
    QStringList samples = fixtureMaterials();
    if (samples.isEmpty()) QSKIP("no sample materials in " MORVANE_FIXTURES_DIR);
    // Builds a material whose texture name holds the bytes 20 to FF, to show that none is changed
    // between reading and writing. The quote is left out because it would end the value, the
    // backslash because it can start an escape.
    QByteArray everyByte = "\"UnlitGeneric\"\r\n{\r\n\t\"$basetexture\" \"";
    for (int b = 0x20; b < 256; ++b)
      if (b != '"' && b != '\\') everyByte += static_cast<char>(b);
    // Kept in a subfolder because the loop copies each sample to its bare file name, and
    // QFile::copy does not replace an existing file. For the same reason no two samples may share
    // a file name.
    writeFile(file("bytes/every.vmt"), everyByte + "\"\r\n}");
    samples << file("bytes/every.vmt");
    for (const QString& sample : samples) {
      const QString copy = file(QFileInfo(sample).fileName());
      QVERIFY(QFile::copy(sample, copy));
      open(copy);
      QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - ") + QFileInfo(sample).fileName());
      QCOMPARE(VMTState.FileName, copy);
      QVERIFY(!VMTState.Modified);
      // With other content on disk, the comparison below can pass only if the save really wrote
      // the material.
      writeFile(copy, "overwritten");
      QVERIFY(win_->VMT_Save());
      QCOMPARE(readFile(copy), readFile(sample));
      shown_.clear();
      win_->VMT_Validate();
      QCOMPARE(shown_.size(), size_t(1));
      QCOMPARE(shown_[0].text, QStringLiteral("   VMT validation successful!    "));
      QCOMPARE(shown_[0].icon, QMessageBox::Information);
      QVERIFY(win_->VMT_Close());
      QVERIFY(shown_.size() == 1);  // unchanged: no prompt
    }
  }

  // Qt Test runs the slot of the same name without "_data" once for each row added here, with init
  // and cleanup around each run. There is one row for each pairing of a sample with a break style.
  void everyBreakStyleSavesBackByteForByte_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QList<QByteArray>>("breaks");
    const QStringList samples = fixtureMaterials();
    if (samples.isEmpty()) QSKIP("no sample materials in " MORVANE_FIXTURES_DIR);
    const struct {
      const char* name;
      QList<QByteArray> breaks;
    } styles[] = {
        {"LF", {"\n"}},
        {"CR LF", {"\r\n"}},
        {"CR", {"\r"}},
        {"mixed, CR LF first", {"\r\n", "\n", "\n"}},
        {"mixed, LF first", {"\n", "\r\n"}},
        {"mixed with CR", {"\r", "\r\n", "\n"}},
        {"doubled CR", {"\r\r\n"}},
        {"doubled CR among CR LF", {"\r\n", "\r\r\n"}},
    };
    for (const QString& sample : samples)
      for (const auto& style : styles)
        QTest::addRow("%s, %s", qPrintable(QFileInfo(sample).fileName()), style.name) << sample << style.breaks;
  }

  // Opened, saved with Ctrl+S, then saved again after a typed character and its removal.
  void everyBreakStyleSavesBackByteForByte() {
    QFETCH(QString, sample);
    QFETCH(QList<QByteArray>, breaks);
    const QByteArray bytes = withBreaks(readFile(sample), breaks);
    const QString path = file(QStringLiteral("styled.vmt"));
    writeFile(path, bytes);
    open(path);
    // Replaces the content so that a shortcut that saves nothing cannot pass.
    writeFile(path, "overwritten");
    QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(readFile(path), bytes);

    // The middle line has breaks before and after it, so an edit there that shifts or resets the
    // remembered breaks changes the saved bytes.
    QTextCursor c(editor()->document()->findBlockByNumber(editor()->document()->blockCount() / 2));
    c.movePosition(QTextCursor::EndOfBlock);
    editor()->setTextCursor(c);
    QTest::keyClick(editor(), Qt::Key_X);
    QVERIFY(VMTState.Modified);
    // The text is the same as before, but it has passed through the editor's change handling,
    // which has to keep each line's own break.
    QTest::keyClick(editor(), Qt::Key_Backspace);
    writeFile(path, "overwritten");
    QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(readFile(path), bytes);
    QVERIFY(!VMTState.Modified);
  }

  void editsMarkModifiedAndTheClosePromptDecides() {
    writeFile(file("a.vmt"), "\"UnlitGeneric\"\r\n{\r\n}\r\n");
    open(file("a.vmt"));
    // The final break of the file is not part of the editor's text, so the end is right behind the
    // brace. That is why the saved file below reads "}x" and then CR LF.
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "x");
    QVERIFY(VMTState.Modified);

    // Cancel makes VMT_Close return false and leaves the text in the editor; Yes, further down,
    // saves first and then empties editor, name and flag.
    answer_ = QMessageBox::Cancel;
    QVERIFY(!win_->VMT_Close());
    QCOMPARE(shown_.back().text, QStringLiteral("Save changes to \"a.vmt\"?"));
    QCOMPARE(shown_.back().icon, QMessageBox::Warning);
    QCOMPARE(shown_.back().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY(editor()->toPlainText().endsWith(QLatin1Char('x')));

    answer_ = QMessageBox::Yes;
    QVERIFY(win_->VMT_Close());
    QCOMPARE(readFile(file("a.vmt")), QByteArray("\"UnlitGeneric\"\r\n{\r\n}x\r\n"));
    QVERIFY(editor()->toPlainText().isEmpty());
    QVERIFY(VMTState.FileName.isEmpty() && !VMTState.Modified);
  }

  void newMaterialIsUntitledAndUnmodified() {
    win_->VV_ClickEvent(1);
    // The template is written with CR LF, while the document gives its lines back with "\n".
    QCOMPARE(editor()->toPlainText(), QString::fromLatin1(NewMaterialTemplate).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(!VMTState.Modified);
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - Untitled"));
    shown_.clear();
    QVERIFY(win_->VMT_Close());
    QVERIFY(shown_.empty());
  }

  void saveOnUntitledProposesUntitledAndCancelKeepsEverything() {
    win_->VV_ClickEvent(1);
    QTest::keyClicks(editor(), "x");
    QString proposed;
    // The name is read before the dialog is rejected, while the dialog still exists.
    onNextDialog<QFileDialog>([&](QFileDialog* d) {
      proposed = d->selectedFiles().value(0);
      d->reject();
    });
    answer_ = QMessageBox::Yes;
    QVERIFY(!win_->VMT_Close());  // Yes, then Cancel in Save As
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Untitled"));
    QVERIFY(VMTState.Modified);
    QVERIFY(VMTState.FileName.isEmpty());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - Untitled"));

    // The chosen name has no extension; the saved file gets ".vmt", and name and window title
    // follow it.
    onNextDialog<QFileDialog>([&](QFileDialog* d) { chooseFile(d, file("new")); });
    QVERIFY(win_->VMT_Save());
    QCOMPARE(VMTState.FileName, file("new.vmt"));
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - new.vmt"));
    QVERIFY(readFile(file("new.vmt")).startsWith("x\"LightmappedGeneric\"\r\n{\r\n"));
  }

  void packageMaterialIsUntitledAndKeepsItsLineBreaks() {
    win_->setWindowTitle(QStringLiteral("Morvane - before"));
    VMT_LoadFromBuffer("\"Sprite\"\n{\n\t\"$basetexture\" \"a\"\n}\n");
    QVERIFY(!VMTState.Modified && VMTState.FileName.isEmpty());
    // Four lines and no empty fifth one: the break at the end is remembered apart from the text.
    QCOMPARE(editor()->document()->blockCount(), 4);
    QString proposed;
    onNextDialog<QFileDialog>([&](QFileDialog* d) {
      proposed = QFileInfo(d->selectedFiles().value(0)).fileName();
      chooseFile(d, file("sprite"));
    });
    QVERIFY(win_->VMT_Save());
    QCOMPARE(proposed, QStringLiteral("Untitled"));
    // The LF breaks come back, including the last one, although a material made from the template
    // is saved with CR LF.
    QCOMPARE(readFile(file("sprite.vmt")), QByteArray("\"Sprite\"\n{\n\t\"$basetexture\" \"a\"\n}\n"));
  }

  void saveAsNamesTheFileByItsType() {
    const struct {
      const char* chosen;
      int filter;
      // With the first filter ".vmt" is added unless the name already ends in it in any case, so
      // "notes.txt" becomes "notes.txt.vmt". With the second filter the name stays as chosen.
      const char* written;
    } rows[] = {{"caps.VMT", 1, "caps.VMT"}, {"notes.txt", 1, "notes.txt.vmt"}, {"bare", 2, "bare"}};
    win_->VV_ClickEvent(1);
    for (const auto& r : rows) {
      onNextDialog<QFileDialog>([&](QFileDialog* d) { chooseFile(d, file(r.chosen), r.filter); });
      QVERIFY(win_->VMT_SaveAs());
      QCOMPARE(VMTState.FileName, file(r.written));
      QVERIFY(QFileInfo::exists(file(r.written)));
    }
    QVERIFY(!QFileInfo::exists(file("bare.vmt")));
  }

  // The dialog knows only the chosen name "old.txt", so a question about the existing
  // "old.txt.vmt" has to come from the program once the extension is added. Answering No makes the
  // save return false, with the file untouched and the material still untitled.
  void addedExtensionNeverReplacesAFileUnasked() {
    writeFile(file("old.txt.vmt"), "keep");
    win_->VV_ClickEvent(1);
    answer_ = QMessageBox::No;
    onNextDialog<QFileDialog>([&](QFileDialog* d) { chooseFile(d, file("old.txt")); });
    QVERIFY(!win_->VMT_SaveAs());
    QCOMPARE(shown_.back().icon, QMessageBox::Warning);
    QVERIFY(shown_.back().text.contains(QStringLiteral("old.txt.vmt")));
    QCOMPARE(readFile(file("old.txt.vmt")), QByteArray("keep"));
    QVERIFY(VMTState.FileName.isEmpty());
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - Untitled"));
  }

  // The material is opened while "a.vmt" is still a file; only then do folders take the places of
  // the target and of "a.vmt.tmp". After the failure the state must still describe unsaved text,
  // or closing would drop the edit without a question.
  void failedSaveKeepsTheNameAndTheModifiedFlag() {
    writeFile(file("a.vmt"), "\"A\"\n{\n}\n");
    open(file("a.vmt"));
    QTest::keyClicks(editor(), "x");
    QVERIFY(QDir().mkdir(file("a.vmt.tmp")));  // nothing else can stop root from writing
    QFile::remove(file("a.vmt"));
    QVERIFY(QDir().mkdir(file("a.vmt")));  // the target is now a folder
    QVERIFY(!win_->VMT_Save());
    QCOMPARE(shown_.back().text, QStringLiteral("Cannot create file \"a.vmt\""));
    QVERIFY(VMTState.Modified);
    QCOMPARE(VMTState.FileName, file("a.vmt"));
  }

  void htmlExportProposesUntitledAndWritesThePage() {
    win_->VV_ClickEvent(1);
    QString proposed;
    onNextDialog<QFileDialog>([&](QFileDialog* d) {
      proposed = QFileInfo(d->selectedFiles().value(0)).fileName();
      chooseFile(d, file("page.html"));
    });
    QVERIFY(win_->VMT_SaveAsHTML());
    QCOMPARE(proposed, QStringLiteral("Untitled.html"));
    const QByteArray page = readFile(file("page.html"));
    QVERIFY(page.startsWith("<!DOCTYPE html>\r\n"));
    QVERIFY(page.contains("<title>Untitled</title>"));
    QVERIFY(page.contains("<span style=\"color:#800080\">$basetexture</span>"));
    QVERIFY(page.endsWith("</html>\r\n"));
    // An export is not a save: the page must not become the current file, so title and name stay
    // as they were.
    QCOMPARE(win_->windowTitle(), QStringLiteral("Morvane - Untitled"));
    QVERIFY(VMTState.FileName.isEmpty());
  }

  // Every byte a material line can hold, in a file whose name holds a control and a character
  // beyond the first plane.
  void htmlExportWritesVisibleTextOnly() {
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable()) QSKIP("no /usr/bin/python3 to check the page with");
    QByteArray bytes;
    // CR and LF are left out because they would break the line and be turned into line ends, not
    // characters of the page.
    for (int b = 0; b < 256; ++b)
      if (b != '\r' && b != '\n') bytes += static_cast<char>(b);
    // U+1F600 takes two QChars, so an export that handled one QChar at a time would write two lone
    // surrogates, which the script rejects.
    const QString name = QStringLiteral("ctl\x01 ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(".vmt");
    writeFile(file(name), "\"UnlitGeneric\"\r\n{\r\n\t\"$basetexture\" \"" + bytes + "\"\r\n}");
    open(file(name));
    onNextDialog<QFileDialog>([&](QFileDialog* d) { chooseFile(d, file("page.html")); });
    QVERIFY(win_->VMT_SaveAsHTML());

    QProcess check;
    // With -c the script comes from the command line, and the page's path becomes sys.argv[1].
    check.start(python, {QStringLiteral("-c"), QString::fromLatin1(kHtmlCharacterCheck), file("page.html")});
    QVERIFY(check.waitForFinished());
    QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());
    // Tab, CR and LF are the controls that may stay; DEL and the range 80 to 9F count as controls
    // too.
    const auto isControl = [](QChar c) {
      return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n')) ||
             (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    };
    // The page ends its lines with CR LF, the editor's text with a single LF.
    const QString text = editor()->Text().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString visible;
    // The page is expected to show U+FFFD for each control character, one for one, so the lengths
    // still agree.
    for (QChar c : text) visible += isControl(c) ? QChar(0xFFFD) : c;
    QCOMPARE(QString::fromUtf8(check.readAllStandardOutput()), visible);
    // 65533 is U+FFFD, standing in for the control character, and 128512 is U+1F600 as one
    // reference.
    QVERIFY(readFile(file("page.html")).contains("<title>ctl&#65533; &#128512;.vmt</title>"));
  }

  void brokenMaterialMovesTheCaretToTheReportedLine() {
    win_->VV_ClickEvent(1);
    editor()->SetTextFromCode(QStringLiteral("\"A\"\n{\n\t\"$a\" \"1\"\n\t\"$b\"\n}\n"));
    editor()->moveCursor(QTextCursor::Start);
    // Moves the caret to column 2, so that keeping the column can be told apart from a reset to 1.
    editor()->moveCursor(QTextCursor::Right);
    win_->VMT_Validate();
    QCOMPARE(shown_.size(), size_t(1));
    QCOMPARE(shown_[0].icon, QMessageBox::Critical);
    QCOMPARE(shown_[0].caption, QStringLiteral("Morvane"));
    QVERIFY(!shown_[0].text.contains(QLatin1Char('\n')) || !shown_[0].text.startsWith(QStringLiteral("Material")));
    const int line = editor()->CaretY();
    QVERIFY2(line >= 4, qPrintable(shown_[0].text));
    // The message and the caret have to name the same line, whichever one the parser reported.
    QVERIFY(shown_[0].text.contains(QStringLiteral("line %1").arg(line)));
    QCOMPARE(editor()->CaretX(), 2);  // the column stays

    shown_.clear();
    // A text of nothing but blanks is not validated at all, so not even a success message appears.
    editor()->SetTextFromCode(QStringLiteral("  \n\t\n"));
    win_->VMT_Validate();
    QVERIFY(shown_.empty());
  }

  void commentAndUncommentWholeLines() {
    win_->VV_ClickEvent(1);
    const QString before = editor()->toPlainText();
    QTextCursor c(editor()->document()->findBlockByNumber(2));
    c.setPosition(editor()->document()->findBlockByNumber(5).position(), QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
    win_->VMT_CommentCode();
    QCOMPARE(editor()->document()->findBlockByNumber(2).text(), QStringLiteral("//\t\"$basetexture\" \"\""));
    QCOMPARE(editor()->document()->findBlockByNumber(4).text(), QStringLiteral("//\t\"%keywords\" \"my_textures\""));
    QCOMPARE(editor()->document()->findBlockByNumber(5).text(), QStringLiteral("}"));  // not joined
    QVERIFY(VMTState.Modified);

    c = QTextCursor(editor()->document()->findBlockByNumber(2));
    c.setPosition(editor()->document()->findBlockByNumber(5).position(), QTextCursor::KeepAnchor);
    editor()->setTextCursor(c);
    win_->VMT_UnComment();
    QCOMPARE(editor()->toPlainText(), before);
    // Commenting and uncommenting are one undo step each: the first undo brings the slashes back,
    // the second removes them.
    editor()->undo();
    editor()->undo();
    QCOMPARE(editor()->toPlainText(), before);
  }

  void insertPathAndColour() {
    win_->VV_ClickEvent(1);
    writeFile(file("game/materials/brick/wall01.vtf"), "VTF");
    editor()->moveCursor(QTextCursor::End);
    onNextDialog<QFileDialog>([&](QFileDialog* d) { chooseFile(d, file("game/materials/brick/wall01.vtf")); });
    win_->VMT_InsertPath();
    // The path is cut after the materials folder, loses its extension and goes in quotes straight
    // to the caret, which stands behind the closing brace.
    QVERIFY(editor()->LineText().endsWith(QStringLiteral("}\"brick/wall01\"")));

    onNextDialog<QColorDialog>([](QColorDialog* d) {
      QCOMPARE(d->currentColor(), QColor(Qt::white));
      QCOMPARE(QColorDialog::customColor(0), QColor(255, 0, 0));
      QCOMPARE(QColorDialog::customColor(2), QColor(0, 0, 255));
      d->setCurrentColor(QColor(255, 128, 0));
      d->accept();
    });
    win_->VMT_InsertColor();
    // The colour goes in as three plain numbers without quotes, directly after the path, because
    // inserting the path left the caret behind it.
    QVERIFY(editor()->LineText().endsWith(QStringLiteral("\"brick/wall01\"255 128 0")));
  }

  void typingOpensThePopupAndEnterCompletesWithAQuote() {
    win_->VV_ClickEvent(1);
    win_->activateWindow();
    editor()->setFocus();
    // Starts a new line inside the braces, at the end of the fourth line.
    QTextCursor c(editor()->document()->findBlockByNumber(3));
    c.movePosition(QTextCursor::EndOfBlock);
    editor()->setTextCursor(c);
    QTest::keyClick(editor(), Qt::Key_Return);
    for (char ch : QByteArray("\t\"$baset")) {  // the list is sorted: "$bas" begins more names
      QTest::keyClick(editor(), ch);
      // Lets the popup open and narrow its list after each key, as it would during real typing.
      QCoreApplication::processEvents();
    }
    QVERIFY(SynCompletion->IsShown());
    QCOMPARE(SynCompletion->Form()->AssignedList.front(), std::string("$basetexture"));
    // Gives the popup time to be painted before the picture is taken. The pictures are only for
    // looking at; no check depends on them.
    QTest::qWait(50);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(MORVANE_TEST_BIN_DIR "/completion.png"));
    // The open popup takes this Enter: it completes the name and adds the closing quote instead of
    // starting a new line.
    QTest::keyClick(editor(), Qt::Key_Return);
    QCOMPARE(editor()->LineText(), QStringLiteral("\t\"$basetexture\""));
    QVERIFY(!SynCompletion->IsShown());
    QTest::qWait(50);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(MORVANE_TEST_BIN_DIR "/completed.png"));

    // With the option off, the same kind of typing must leave the popup closed, and the Enter
    // below is an ordinary line break again.
    Options.AutoCompletion = false;
    QTest::keyClick(editor(), Qt::Key_Return);
    for (char ch : QByteArray("$bas")) QTest::keyClick(editor(), ch);
    QVERIFY(!SynCompletion->IsShown());
  }
};

// Supplies main with a QApplication. The class has Q_OBJECT inside a .cpp file, so its generated
// moc code has to be included after the class.
QTEST_MAIN(MaterialWindowTest)
#include "window_test.moc"
