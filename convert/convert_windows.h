// The batch window, which collects textures and folders and the output folder, and the
// progress dialog, which converts them one file per event-loop turn with a cancel between two
// files and a list of the files that failed.
#pragma once

#include <QDialog>
#include <QListWidget>

#include <functional>

#include "batch.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class SkinImage;
class SkinImageButton;

// Set when the batch window closes: a running folder scan stops at its next entry.
inline bool StopScan = false;
// The output format code of the run the format menu started.
inline uint8_t OutputFormat = 0;

// The batch list: draws the placeholder over the whole list and reports drops.
class TBatchList : public QListWidget {
  Q_OBJECT
 public:
  explicit TBatchList(QWidget* parent);
  bool showsPlaceholder() const { return tag_ == 0; }
  void setTag(int tag) { tag_ = tag; }
  int tag() const { return tag_; }

 signals:
  void dropped(const QStringList& paths);
  void deletePressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int tag_ = 0;
};

class TWin_Converter : public QDialog {
  Q_OBJECT
 public:
  TWin_Converter();

  // The rows of the list, the placeholder left out.
  QList<BatchListItem> rows() const;
  // The output folder as Begin takes it: trimmed, "~" expanded, absolute; "" when none.
  QString outputFolder() const;

  void VC_ListClear();
  void VC_ListAdd(const BatchListItem& item);
  void VC_ValidateControls();
  // One folder scan with the window locked; a drop meanwhile waits for the scan's end.
  void VC_AddFolder(const QString& folder, bool recurse);
  void addDropped(const QStringList& paths);
  void startConversion(uint8_t format);
  bool scanning() const { return scanDepth_ > 0; }

  TBatchList* VexaFiles = nullptr;
  QLineEdit* VexaSetEdit4 = nullptr;
  SkinImageButton* MIB_Begin = nullptr;
  SkinImageButton* MIB_Add = nullptr;
  SkinImageButton* MIB_Remove = nullptr;
  SkinImageButton* MIB_Clear = nullptr;
  SkinImageButton* VexaDDec13 = nullptr;
  QMenu* PM_Add = nullptr;
  QMenu* PM_Begin = nullptr;
  QTimer* CaptionTimer = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

 private:
  void buildToolbar();
  void buildList();
  void buildBottom();
  void buildMenus();
  void toolbarClick(SkinImageButton* button);
  void addFiles();
  void addFolder();
  void chooseOutputFolder();
  void removeSelected();
  void clearList();
  void captionTick();
  void lockForScan(bool locked);

  QWidget* VexaMenu = nullptr;
  SkinImage* VexaMenuBackground = nullptr;
  QWidget* VexaBottom = nullptr;
  QWidget* VexaBev001 = nullptr;
  SkinImage* VexaDDec12 = nullptr;
  int scanDepth_ = 0;
  int captionStep_ = 0;
  QStringList waitingDrops_;
};

class TWin_ConvertDialog : public QDialog {
  Q_OBJECT
 public:
  TWin_ConvertDialog();

  // Converts the job's rows, showing the dialog modally until the user closes it.
  int run(const BatchJob& job);
  // Replaces the converter (the export engine by default).
  void setConverter(BatchRun::Converter converter) { converter_ = std::move(converter); }

  bool CancelConvert = false;
  int ErrorCount = 0;
  int CurrentIndex = -1;
  QString ButtonCaption;
  const QList<BatchRun::Failure>& failures() const;

  QLabel* VexaCounterLabel = nullptr;
  QLabel* VexaErrorLabel = nullptr;
  QProgressBar* VexaProgressBar = nullptr;
  QPlainTextEdit* VexaErrorLog = nullptr;
  SkinImageButton* VexaButton02 = nullptr;
  QTimer* InfoTimer = nullptr;
  QTimer* StartTimer = nullptr;

  void Log_ShowHide(bool show);

 signals:
  void finishedRun();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void VC_Convert();
  void VC_AddError(const BatchRun::Failure& failure);
  void InfoTimerTimer();
  void endState();
  void setButtonCaption(const QString& caption);

  SkinImage* VexaEditTex01 = nullptr;
  QFrame* VexaDDec14 = nullptr;
  QWidget* VexaBottomPanel = nullptr;
  SkinImage* VexaBottomBackground = nullptr;
  QTimer* stepTimer_ = nullptr;
  BatchJob job_;
  std::unique_ptr<BatchRun> run_;
  BatchRun::Converter converter_;
};

inline TWin_Converter* Win_Converter = nullptr;
inline TWin_ConvertDialog* Win_ConvertDialog = nullptr;
