// The main window's browser: its list, folder changes, packages and opening rows.
#include <QApplication>
#include <QFileInfo>
#include <QOpenGLWidget>
#include <QPlainTextEdit>

#include "browser_navigation.h"
#include "browser_state.h"
#include "colour.h"
#include "file_list.h"
#include "messages.h"
#include "skin.h"
#include "vmt_document.h"
#include "utils.h"
#include "vantor.h"
#include "vmt.h"
#include "vtf_state.h"

namespace {

QColor qColorOf(TColor colour) {
  const TColor rgb = ColorToRGB(colour);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// The browser's view of the main window.
class MainWindowHost final : public BrowserHost {
 public:
  explicit MainWindowHost(TWin_Vantor& window) : w_(window) {}

  BrowserRow RowAt(int row) const override { return ListRowAt(w_.VexaFileList, row); }
  int SelectedRow() const override { return w_.VexaFileList->currentRow(); }
  // Neither this nor SelectRow emits a signal of the list, so rows changed by the navigator don't
  // come back as a Click.
  void SetRows(const BrowserRows& rows) override { SetListRows(w_.VexaFileList, rows); }
  void SelectRow(int row) override { SelectListRow(w_.VexaFileList, row); }
  // isHidden rather than isVisible: a list whose window isn't on screen yet still counts as shown.
  bool ListShown() const override { return !w_.VexaFileList->isHidden(); }
  void BeginListUpdate() override { w_.VexaFileList->setUpdatesEnabled(false); }
  void EndListUpdate() override { w_.VexaFileList->setUpdatesEnabled(true); }
  void ClearKeyboardFocus() override {
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  }
  void RepaintAndFocusList() override {
    w_.VexaFileList->viewport()->update();
    w_.VexaFileList->setFocus();
  }

  // The :: picks the shared variable; inside the class the bare name is this method.
  QString& CurrentPath() override { return ::CurrentPath; }
  BrowserRows& PackageList() override { return ::PackageList; }
  bool FilterVMT() const override { return Options.FilterVMT; }
  void SetBusyLoading(bool busy) override {
    BusyLoading = busy;
    // The delegate reads BusyLoading at paint time, so the change shows once the list is painted
    // again.
    w_.VexaFileList->viewport()->update();
  }
  void ProcessPendingEvents() override { QCoreApplication::processEvents(); }

  void FileProc(const QString& path) override { w_.VV_FileProc(path); }
  bool CloseMaterial() override { return w_.VMT_Close(); }
  void CloseTexture() override { w_.VTF_Close(); }
  // Asking for the buffer also sets Position back to 0, so fetch it before filling, not while
  // something reads on from Position.
  platform::ByteBuffer& FileBuffer() override {
    ::FileBuffer.Position = 0;
    return ::FileBuffer.Bytes;
  }

  void OpenMaterialFromBuffer(const QString& name) override {
    platform::ByteBuffer& bytes = ::FileBuffer.Bytes;
    // Measures the bytes really read, where RefusedMaterialSize judged the size the package gave
    // beforehand.
    if (static_cast<qint64>(bytes.size()) > kMaxMaterialBytes) {
      platform::ByteBuffer().swap(bytes);
      OpenFailed(name, MaterialTooLargeReason());
      return;
    }
    // This QByteArray constructor copies the bytes, so the material doesn't depend on FileBuffer,
    // which the next open clears.
    VMT_LoadFromBuffer(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                       name);
    w_.InterfaceProc(1);
    w_.VV_SetCaption(w_.VMT_GetFileName());
  }

  QString RefusedMaterialSize(uint64_t size) const override {
    // The limit itself still passes: refusal starts one byte above kMaxMaterialBytes.
    return size > static_cast<uint64_t>(kMaxMaterialBytes) ? MaterialTooLargeReason() : QString();
  }
  void OpenTextureFromBuffer(const QString& name) override { w_.VV_ShowTexture(QString(), name); }
  void OpenFailed(const QString& name, const QString& reason) override { w_.VV_OpenFailed(name, reason); }
  void PackageFailed(const QString& name, const QString& reason) override {
    ShowError(FormatMessage(Ka_StringsConst::SCannotOpenFile, {name}) + QLatin1Char('\n') + reason);
  }

 private:
  TWin_Vantor& w_;
};

// The navigator keeps no state of its own: one for each call.
template <class F>
void withNavigator(TWin_Vantor& window, F&& f) {
  // host comes first because nav keeps a reference to it. What must last between calls is in
  // shared records such as CurrentPath and PackageList; a failed package is reported within the
  // same DoubleClick.
  MainWindowHost host(window);
  BrowserNavigator nav(host);
  f(nav);
}

}  // namespace

QListWidget* TWin_Vantor::MakeFileList() {
  auto* list = new TFileListBox(this);
  // The delegate asks for this at each paint, so changed options and skin colours show without
  // setting the list up again.
  SetUpFileList(list, [this] {
    FileListLook look;
    look.icons = Options.Icons;
    look.busy = BusyLoading;
    look.selection = qColorOf(SkinSelectionColor);
    look.selectionText = qColorOf(SkinSelectionTextColor);
    look.rowHeight = FileListItemHeight;
    return look;
  });
  // These are TFileListBox's own signals, which hide the view's signals of the same names and
  // leave out rows selected by the program.
  connect(list, &TFileListBox::clicked, this, &TWin_Vantor::VexaFileListClick);
  connect(list, &TFileListBox::doubleClicked, this, &TWin_Vantor::VexaFileListDblClick);
  return list;
}

void TWin_Vantor::VV_SetDir(const QString& dir) {
  withNavigator(*this, [&](BrowserNavigator& nav) { nav.SetDir(dir); });
}
void TWin_Vantor::VV_UpdateFileList() {
  withNavigator(*this, [](BrowserNavigator& nav) { nav.UpdateFileList(); });
}

void TWin_Vantor::VV_AddFileItem(const QString& name) {
  try {
    BrowserRow row;
    // The row goes to the end of the list, not to its place by name. A name that gives no row adds
    // nothing, such as a .vmt file while FilterVMT is off.
    if (FolderEntryRow(::CurrentPath, name, Options.FilterVMT, row)) VexaFileList->addItem(row.Text);
  } catch (...) {
  }
}

bool TWin_Vantor::VV_ValidateDir(const QString& dir) { return ValidateDir(dir); }
void TWin_Vantor::VV_GoToFolder(const QString& dir) {
  withNavigator(*this, [&](BrowserNavigator& nav) { nav.GoToFolder(dir); });
}
// Closes the package but leaves its rows in the list; VV_GoToFolder replaces them too.
void TWin_Vantor::ZIP_Close() { ZIP_ClosePackage(); }
void TWin_Vantor::VexaFileListClick() {
  withNavigator(*this, [](BrowserNavigator& nav) { nav.Click(); });
}
void TWin_Vantor::VexaFileListDblClick() {
  withNavigator(*this, [](BrowserNavigator& nav) { nav.DoubleClick(); });
}
