// A widget test of the main window: a data folder of its own with both libraries, the window's
// shutdown, and the browser list driven with the window system's own mouse events on the rows
// as they are drawn.
#pragma once

#include <QFile>
#include <QListWidget>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "message_box.h"
#include "system.h"
#include "texlib.h"
#include "vantor.h"

class MainWindowTest : public QObject {
 protected:
  std::unique_ptr<QTemporaryDir> data_;
  std::unique_ptr<TWin_Vantor> win_;

  // The program finds its libraries and settings here, as beside itself.
  void makeDataFolder() {
    data_ = std::make_unique<QTemporaryDir>();
    QVERIFY(data_->isValid());
    for (const char* lib : {"libvtflib.so", "libhllib.so"})
      QVERIFY(QFile::copy(QStringLiteral(MORVANE_DATA_DIR "/") + lib, data_->filePath(lib)));
    platform::SetDataFolderOverride(data_->path());
  }
  // Closes the window, unloads the libraries, and forgets the box hook and the data folder.
  void closeWindow() {
    if (win_) win_->close();
    win_.reset();
    VTFLib_Free();
    HLLib_Free();
    platform::SetMessageBoxHook({});
    platform::SetDataFolderOverride({});
    data_.reset();
  }

  QListWidget* list() const { return win_->VexaFileList; }
  int rowOf(const QString& text) const {
    for (int i = 0; i < list()->count(); ++i)
      if (list()->item(i)->text() == text) return i;
    return -1;
  }
  QString selectedText() const { return list()->currentItem() ? list()->currentItem()->text() : QString(); }
  QPoint windowPointOf(int row) const {
    list()->scrollToItem(list()->item(row));
    const QPoint inViewport = list()->visualItemRect(list()->item(row)).center();
    return list()->viewport()->mapTo(win_.get(), inViewport);
  }
  void click(const QString& text) {
    const int row = rowOf(text);
    QVERIFY2(row >= 0, qPrintable(text));
    QTest::mouseClick(win_->windowHandle(), Qt::LeftButton, {}, windowPointOf(row));
  }
  void doubleClick(const QString& text) {
    const int row = rowOf(text);
    QVERIFY2(row >= 0, qPrintable(text));
    QTest::mouseDClick(win_->windowHandle(), Qt::LeftButton, {}, windowPointOf(row));
  }
};
