// Waits for the file and package browser: row drawing, folder and package listing, navigation.
// Until it lands the list shows a folder's entries as plain rows.
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>

#include "browser_state.h"
#include "texlib.h"
#include "vantor.h"

namespace {

// A row chosen with the keyboard opens like a clicked one.
class TPendingFileList : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && Win_Vantor) Win_Vantor->VexaFileListClick();
  }
};

}  // namespace

QListWidget* TWin_Vantor::MakeFileList() {
  auto* list = new TPendingFileList(this);
  connect(list, &QListWidget::itemClicked, this, [this] { VexaFileListClick(); });
  connect(list, &QListWidget::itemDoubleClicked, this, [this] { VexaFileListDblClick(); });
  return list;
}

void TWin_Vantor::VV_SetDir(const QString& dir) {
  const QString old = CurrentPath;
  CurrentPath = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
  if (!Package.Opened && CurrentPath == old) return;
  VV_UpdateFileList();
  if (VexaFileList->count() > 0) VexaFileList->setCurrentRow(0);
}

void TWin_Vantor::VV_UpdateFileList() {
  VexaFileList->clear();
  if (CurrentPath.isEmpty()) return;
  const QDir dir(CurrentPath);
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDot))
    VV_AddFileItem(name);
  if (VexaFileList->count() > 0 && VexaFileList->item(0)->text() != QLatin1String("*.."))
    VexaFileList->insertItem(0, QStringLiteral("*."));
}

void TWin_Vantor::VV_AddFileItem(const QString& name) {
  const QFileInfo info(CurrentPath + name);
  const QString lower = name.toLower();
  if (info.isDir())
    VexaFileList->addItem(QLatin1Char('*') + name);
  else if (lower.endsWith(QLatin1String(".vtf")))
    VexaFileList->addItem(QLatin1Char('>') + name);
  else if (lower.endsWith(QLatin1String(".vmt")) && Options.FilterVMT)
    VexaFileList->addItem(QLatin1Char('<') + name);
}

bool TWin_Vantor::VV_ValidateDir(const QString& dir) { return QFileInfo(dir).isDir(); }
void TWin_Vantor::ZIP_Close() { Package.Opened = false; }

void TWin_Vantor::VexaFileListClick() {
  const QListWidgetItem* item = VexaFileList->currentItem();
  if (!item || Package.Opened) return;
  const QString row = item->text();
  if (row.startsWith(QLatin1Char('>')) || row.startsWith(QLatin1Char('<'))) VV_FileProc(CurrentPath + row.mid(1).trimmed());
}

void TWin_Vantor::VexaFileListDblClick() {}
