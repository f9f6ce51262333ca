// Answering the program's modal file dialogs from widget tests, as a user would.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

// Runs answer on the next modal dialog of type D once it is up.
template <typename D>
void onNextDialog(std::function<void(D*)> answer, bool* seen = nullptr) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [answer, seen, poll] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      if (seen) *seen = true;
      answer(dialog);
    } else {
      QTimer::singleShot(20, *poll);
    }
  };
  QTimer::singleShot(20, *poll);
}

// As a user would: pick the type, then type the name over whatever the dialog selected.
inline void chooseFile(QFileDialog* d, const QString& path, int filterIndex = 1) {
  d->selectNameFilter(d->nameFilters().at(filterIndex - 1));
  d->setDirectory(QFileInfo(path).absolutePath());
  for (QAbstractItemView* view : d->findChildren<QAbstractItemView*>()) view->clearSelection();
  d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(path).fileName());
  static_cast<QDialog*>(d)->accept();  // public there
}
