#include "configurations.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "associations.h"
#include "messages.h"
#include "options.h"
#include "pending_windows.h"
#include "skin.h"
#include "utils.h"
#include "vantor.h"
#include "vmt.h"
#include "vmt_state.h"

namespace {

constexpr int kRows = 12;
constexpr const char* kRowTexts[kRows] = {"Comment",      "Number",       "Quote",      "Symbol",
                                          "Text",         "Shaders",      "Parameters $", "Parameters %",
                                          "Background",   "Selection",    "Active line", "Font"};
// The attribute each of the first eight rows edits.
constexpr int kRowAttribute[8] = {0, 3, 5, 7, 8, 1, 2, 4};
constexpr int kCaretTop = 283;

// The colour dialog opens on the colour last chosen in it; its custom colours are white.
QColor LastChosenColor = Qt::black;

ChooseColorFunc& ColorFunc() {
  static ChooseColorFunc f;
  return f;
}
ChooseFontFunc& FontFunc() {
  static ChooseFontFunc f;
  return f;
}
StartProgramFunc& StartFunc() {
  static StartProgramFunc f;
  return f;
}

std::optional<TColor> ChooseColor(QWidget* owner) {
  std::optional<QColor> chosen;
  if (ColorFunc()) {
    chosen = ColorFunc()(LastChosenColor, owner);
  } else {
    for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, Qt::white);
    const QColor c = QColorDialog::getColor(LastChosenColor, owner);
    if (c.isValid()) chosen = c;
  }
  if (!chosen || !chosen->isValid()) return std::nullopt;
  LastChosenColor = *chosen;
  return FromQColor(*chosen);
}

std::optional<QFont> ChooseFont(const QFont& initial, QWidget* owner) {
  if (FontFunc()) return FontFunc()(initial, owner);
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, initial, owner);
  if (!ok) return std::nullopt;
  return font;
}

// The second run: not awaited, but a run that fails is reported when it ends.
bool StartSwitchRun(const QString& program, const QStringList& args, const QString& folder) {
  if (StartFunc()) return StartFunc()(program, args, folder);
  auto* process = new QProcess(Win_Configurations);
  process->setProgram(program);
  process->setArguments(args);
  process->setWorkingDirectory(folder);
  process->setProcessChannelMode(QProcess::MergedChannels);
  QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) {
      const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
      ShowError(QStringLiteral("The file associations could not be changed.") +
                (output.isEmpty() ? QString() : QStringLiteral("\n\n") + output));
    }
    process->deleteLater();
  });
  process->start();
  if (!process->waitForStarted(5000)) {
    delete process;
    return false;
  }
  return true;
}

TVexaEditor* MainEditor() { return Win_Vantor ? static_cast<TVexaEditor*>(Win_Vantor->VexaEditor) : nullptr; }

void SetFontColor(QWidget* w, TColor c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, ToQColor(c));
  w->setPalette(p);
}

// Row drawing: a marker before the selected row, grey text on the others, no focus frame.
class RowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    try {
      const QRect r = option.rect;
      painter->fillRect(r, ToQColor(clWindow));
      const bool selected = option.state & QStyle::State_Selected;
      if (selected) painter->fillRect(QRect(r.left(), r.top(), 5 - r.left() > 0 ? 5 - r.left() : 0, r.height()), ToQColor(clWindowFrame));
      painter->setFont(option.font);
      painter->setPen(ToQColor(selected ? clWindowText : clGrayText));
      painter->drawText(QRect(r.left() + 18, r.top(), r.width() - 18, r.height()), Qt::AlignLeft | Qt::AlignTop,
                        index.data().toString());
    } catch (...) {
    }
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), QFontMetrics(option.font).height() + 2);
  }
};

}  // namespace

void SetConfigurationDialogs(ChooseColorFunc color, ChooseFontFunc font) {
  ColorFunc() = std::move(color);
  FontFunc() = std::move(font);
}
void SetStartProgram(StartProgramFunc start) { StartFunc() = std::move(start); }

// ---------------------------------------------------------------- small components

TVexaShape::TVexaShape(QWidget* parent) : QWidget(parent) {}

void TVexaShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor brush = vmt_color::Resolve(Brush);
  if (brush.isValid()) p.fillRect(rect(), brush);
  if (HasPen) {
    p.setPen(ToQColor(Pen));
    if (width() > 1 && height() > 1) p.drawRect(rect().adjusted(0, 0, -1, -1));
    else p.fillRect(rect(), ToQColor(Pen));
  }
}
void TVexaShape::mousePressEvent(QMouseEvent* e) { emit mousePressed(e->button()); }
void TVexaShape::mouseMoveEvent(QMouseEvent*) { emit mouseMoved(); }
void TVexaShape::mouseReleaseEvent(QMouseEvent* e) { emit mouseReleased(e->button()); }

TVexaLabel::TVexaLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}
void TVexaLabel::mousePressEvent(QMouseEvent* e) { emit mousePressed(e->button()); }
void TVexaLabel::mouseMoveEvent(QMouseEvent*) { emit mouseMoved(); }
void TVexaLabel::mouseReleaseEvent(QMouseEvent* e) { emit mouseReleased(e->button()); }

TVexaList::TVexaList(QWidget* parent) : QListWidget(parent) {}
void TVexaList::mouseReleaseEvent(QMouseEvent* e) {
  QListWidget::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid()) emit rowClicked();
}
void TVexaList::keyPressEvent(QKeyEvent* e) {
  const int before = currentRow();
  QListWidget::keyPressEvent(e);
  if (currentRow() != before) emit rowClicked();
}

// ---------------------------------------------------------------- the window

namespace {

QLabel* Heading(QWidget* page, const char* name, const char* text, int x, int y) {
  auto* label = new QLabel(QString::fromLatin1(text), page);
  label->setObjectName(QString::fromLatin1(name));
  label->move(x, y);
  return label;
}

}  // namespace

TWin_Configurations::TWin_Configurations() {
  setObjectName(QStringLiteral("Win_Configurations"));
  setFixedSize(496, 380);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clBtnFace));
  setPalette(pal);

  // The preview's highlighter and the one that keeps the defaults.
  PreviewHighlighter = new TSynVMTSyn(nullptr);
  DefaultHighlighter = new TSynVMTSyn(nullptr);

  VexaPC1 = new QTabWidget(this);
  VexaPC1->setObjectName(QStringLiteral("VexaPC1"));
  VexaPC1->setGeometry(0, 0, 496, 334);
  VexaPC1->setDocumentMode(false);
  VexaTab01 = new QWidget;
  VexaTab02 = new QWidget;
  VexaTab03 = new QWidget;
  VexaTab01->setObjectName(QStringLiteral("VexaTab01"));
  VexaTab02->setObjectName(QStringLiteral("VexaTab02"));
  VexaTab03->setObjectName(QStringLiteral("VexaTab03"));
  VexaPC1->addTab(VexaTab01, QStringLiteral("  General  "));
  VexaPC1->addTab(VexaTab02, QStringLiteral(" VMT Editor "));
  VexaPC1->addTab(VexaTab03, QStringLiteral(" Associations "));

  buildGeneralPage();
  buildEditorPage();
  buildAssociationsPage();
  buildBottomPanel();

  // Caption and font.
  setWindowTitle(QString::fromLatin1(Ka_StringsConst::SConfigurationsCaption));
  if (Win_Vantor) setFont(Win_Vantor->font());
  // Headings.
  for (QLabel* label : {VexaLabel01, VexaLabel02, VexaLabel03, VexaLabel05}) SetFontColor(label, clWindowFrame);
  for (QLabel* label : {VexaLabel01, VexaLabel02, VexaLabel03, VexaLabel05}) label->adjustSize();
  // Skin pictures.
  SkinShadeStrip(*VexaImg01, clWindow);
  SkinPanel(*VexaBottomBackground);
  // The list's rows.
  for (const char* text : kRowTexts) VexaList01->addItem(QString::fromLatin1(text));
  // The preview text: the new material and three lines more.
  QString preview = QString::fromLatin1(NewMaterialTemplate);
  preview.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  preview += QStringLiteral("\n \n// Comment\nNumbers = \"1\" [1 1 1] 512 5.12");
  VexaEditor->SetTextFromCode(preview);

  connect(VexaPC1, &QTabWidget::currentChanged, this, &TWin_Configurations::VexaPC1Change);
  placeEditorPage();
}

TWin_Configurations::~TWin_Configurations() {
  // A switch run still going finishes before the program ends.
  for (QProcess* process : findChildren<QProcess*>()) {
    process->disconnect();
    if (process->state() != QProcess::NotRunning) process->waitForFinished(10000);
  }
  delete PreviewHighlighter;
  PreviewHighlighter = nullptr;
  delete DefaultHighlighter;
  DefaultHighlighter = nullptr;
}

void TWin_Configurations::buildGeneralPage() {
  VexaLabel01 = Heading(VexaTab01, "VexaLabel01", "File System browser", 16, 16);
  addCheckBox(VexaCheckBox001, VexaTab01, "VexaCheckBox001", "  Visible", 32, 40);
  addCheckBox(VexaCheckBox003, VexaTab01, "VexaCheckBox003", "  Vmt files", 32, 64);
  addCheckBox(VexaCheckBox004, VexaTab01, "VexaCheckBox004", "  Icons", 32, 88);
  VexaLabel02 = Heading(VexaTab01, "VexaLabel02", "View", 16, 128);
  addCheckBox(VexaCheckBox005, VexaTab01, "VexaCheckBox005", "  Overview", 32, 152);
  addCheckBox(VexaCheckBox002, VexaTab01, "VexaCheckBox002", "  Smoothing", 32, 176);
  VexaColorBox001 = addBox(VexaTab01, "VexaColorBox001", 32, 203);
  VexaLabel04 = new TVexaLabel(QStringLiteral("Background color"), VexaTab01);
  VexaLabel04->setObjectName(QStringLiteral("VexaLabel04"));
  VexaLabel04->move(54, 203);
  connect(VexaColorBox001, &TVexaShape::mousePressed, this, [this] { VexaColorBox001MouseDown(); });
  connect(VexaLabel04, &TVexaLabel::mousePressed, this, [this] { VexaColorBox001MouseDown(); });
  VexaLabel03 = Heading(VexaTab01, "VexaLabel03", "Animation (Frame rate)", 16, 240);
  for (int i = 0; i < 7; ++i) {
    auto* label = new TVexaLabel(QStringLiteral("%1ms").arg(kFrameRates[i]), VexaTab01);
    label->setObjectName(QStringLiteral("VexaCaption%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(32 + 64 * i, 264, 49, 16);
    connect(label, &TVexaLabel::mousePressed, this, [this, label](Qt::MouseButton b) { VexaCaption001MouseDown(label, b); });
    connect(label, &TVexaLabel::mouseMoved, this, [this, label] { VexaCaption001MouseMove(label); });
    connect(label, &TVexaLabel::mouseReleased, this, [this, label](Qt::MouseButton b) { VexaCaption001MouseUp(label, b); });
    VexaCaptions[i] = label;
  }
  VexaLine01 = new TVexaShape(VexaTab01);
  VexaLine01->setObjectName(QStringLiteral("VexaLine01"));
  VexaLine01->setGeometry(32, 283, 432, 1);
  VexaCaret = new TVexaShape(VexaTab01);
  VexaCaret->setObjectName(QStringLiteral("VexaCaret"));
  VexaCaret->setGeometry(32, kCaretTop, 49, 9);
  VexaCaret->HasPen = false;
  VexaCaret->Brush = clWindowFrame;
  connect(VexaCaret, &TVexaShape::mousePressed, this, &TWin_Configurations::VexaCaretMouseDown);
  connect(VexaCaret, &TVexaShape::mouseMoved, this, &TWin_Configurations::VexaCaretMouseMove);
  connect(VexaCaret, &TVexaShape::mouseReleased, this, &TWin_Configurations::VexaCaretMouseUp);

}

void TWin_Configurations::buildEditorPage() {
  VexaPanel01 = new QWidget(VexaTab02);
  VexaPanel01->setObjectName(QStringLiteral("VexaPanel01"));
  VexaPanel01->setAutoFillBackground(true);
  {
    QPalette p = VexaPanel01->palette();
    p.setColor(QPalette::Window, ToQColor(clWindow));
    VexaPanel01->setPalette(p);
  }
  VexaList01 = new TVexaList(VexaPanel01);
  VexaList01->setObjectName(QStringLiteral("VexaList01"));
  VexaList01->setGeometry(0, 8, 145, 193);
  VexaList01->setFrameShape(QFrame::NoFrame);
  VexaList01->setItemDelegate(new RowDelegate(VexaList01));
  VexaList01->setUniformItemSizes(true);
  VexaList01->setFocusPolicy(Qt::StrongFocus);
  VexaList01->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(VexaList01, &TVexaList::rowClicked, this, &TWin_Configurations::VexaList01Click);
  VexaImg01 = new SkinImage(VexaPanel01);
  VexaImg01->setObjectName(QStringLiteral("VexaImg01"));
  VexaImg01->setGeometry(0, 201, 145, 6);
  VexaImg01->setStretch(true);
  addCheckBox(VexaCheckBox01, VexaPanel01, "VexaCheckBox01", "Bold", 16, 216);
  addCheckBox(VexaCheckBox02, VexaPanel01, "VexaCheckBox02", "Italic", 16, 240);
  addCheckBox(VexaCheckBox03, VexaPanel01, "VexaCheckBox03", "Underline", 16, 264);
  for (QCheckBox* box : {VexaCheckBox01, VexaCheckBox02, VexaCheckBox03})
    connect(box, &QCheckBox::toggled, this, [this] {
      if (!styleBoxesFromCode_) VexaCheckBox01MouseUp();
    });
  VexaColorBox = addBox(VexaPanel01, "VexaColorBox", 16, 288);
  VexaCaption01 = new TVexaLabel(QStringLiteral("Color"), VexaPanel01);
  VexaCaption01->setObjectName(QStringLiteral("VexaCaption01"));
  VexaCaption01->move(32, 288);
  VexaColorBoxA = addBox(VexaPanel01, "VexaColorBoxA", 80, 288);
  VexaCaption02 = new TVexaLabel(QStringLiteral("Text"), VexaPanel01);
  VexaCaption02->setObjectName(QStringLiteral("VexaCaption02"));
  VexaCaption02->move(96, 288);
  connect(VexaColorBox, &TVexaShape::mousePressed, this, [this] { VexaColorBoxMouseDown(); });
  connect(VexaCaption01, &TVexaLabel::mousePressed, this, [this] {
    if (VexaCaption01->isEnabled()) VexaColorBoxMouseDown();
  });
  connect(VexaColorBoxA, &TVexaShape::mousePressed, this, [this] { VexaColorBoxAMouseDown(); });
  connect(VexaCaption02, &TVexaLabel::mousePressed, this, [this] { VexaColorBoxAMouseDown(); });
  VexaBevel = new QFrame(VexaTab02);
  VexaBevel->setObjectName(QStringLiteral("VexaBevel"));
  VexaBevel->setFrameShape(QFrame::VLine);
  VexaBevel->setFrameShadow(QFrame::Sunken);
  VexaEditor = new TVexaEditor(VexaTab02);
  VexaEditor->setObjectName(QStringLiteral("VexaEditor"));
  VexaEditor->setReadOnly(true);
  // Selecting with the mouse shows the selection colours; no key moves or edits anything.
  VexaEditor->setTextInteractionFlags(Qt::TextSelectableByMouse);
  VexaEditor->setFrameShape(QFrame::NoFrame);
  VexaEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  VexaEditor->setContextMenuPolicy(Qt::NoContextMenu);
  VexaEditor->SetHighlighter(PreviewHighlighter);

}

void TWin_Configurations::buildAssociationsPage() {
  VexaLabel05 = Heading(VexaTab03, "VexaLabel05", "With:", 16, 16);
  addCheckBox(VexaCheckBox006, VexaTab03, "VexaCheckBox006", "  Valve Texture Format (VTF)", 32, 40);
  addCheckBox(VexaCheckBox007, VexaTab03, "VexaCheckBox007", "  Valve Material Type (VMT)", 32, 64);

}

void TWin_Configurations::buildBottomPanel() {
  VexaBottomPanel = new QWidget(this);
  VexaBottomPanel->setObjectName(QStringLiteral("VexaBottomPanel"));
  VexaBottomPanel->setGeometry(0, 334, 496, 46);
  VexaBottomBackground = new SkinImage(VexaBottomPanel);
  VexaBottomBackground->setObjectName(QStringLiteral("VexaBottomBackground"));
  VexaBottomBackground->setGeometry(0, 0, 496, 46);
  VexaBottomBackground->setStretch(true);
  const auto button = [this](const char* name, const char* caption, int tag, int x) {
    auto* b = new SkinImageButton(SkinImageButton::Style::Push, QString::fromLatin1(caption), VexaBottomPanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setTag(tag);
    b->setGeometry(x, 11, 73, 25);
    b->setFocusPolicy(Qt::StrongFocus);
    b->installEventFilter(this);
    connect(b, &SkinImage::mousePressed, this, [this, b](Qt::MouseButton m) { VexaButton01MouseDown(b, m); });
    connect(b, &SkinImage::mouseReleased, this, [this, b](Qt::MouseButton m) { VexaButton01MouseUp(b, m); });
    return b;
  };
  VexaButton02 = button("VexaButton02", "Ok", 1, 333);
  VexaButton01 = button("VexaButton01", "Cancel", 2, 413);
  VexaButton03 = button("VexaButton03", "Default", 3, 10);
  connect(VexaButton02, &SkinImage::clicked, this, &TWin_Configurations::VexaButton02Click);
  connect(VexaButton01, &SkinImage::clicked, this, &TWin_Configurations::VexaButton01Click);
  connect(VexaButton03, &SkinImage::clicked, this, &TWin_Configurations::VexaButton03Click);
  // Tab goes through the buttons in their order on screen.
  setTabOrder(VexaButton03, VexaButton02);
  setTabOrder(VexaButton02, VexaButton01);

}

// The editor page: the panel on the left, the divider, the preview filling the rest.
void TWin_Configurations::placeEditorPage() {
  const QSize page = VexaPC1->currentWidget() ? VexaPC1->currentWidget()->size() : QSize();
  const int w = page.width() > 146 ? page.width() : 490;
  const int h = page.height() > 0 ? page.height() : 313;
  VexaPanel01->setGeometry(0, 0, 145, h);
  VexaBevel->setGeometry(145, 0, 1, h);
  VexaEditor->setGeometry(146, 0, w - 146, h);
}

void TWin_Configurations::addCheckBox(QCheckBox*& box, QWidget* page, const char* name, const char* text, int x, int y) {
  box = new QCheckBox(QString::fromLatin1(text), page);
  box->setObjectName(QString::fromLatin1(name));
  box->move(x, y);
  box->adjustSize();
}

TVexaShape* TWin_Configurations::addBox(QWidget* page, const char* name, int x, int y) {
  auto* box = new TVexaShape(page);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(x, y, 13, 13);
  box->setCursor(Qt::PointingHandCursor);
  return box;
}

void TWin_Configurations::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  try {
    FormShow();
  } catch (...) {
  }
}

void TWin_Configurations::FormShow() {
  if (Win_Vantor) setFont(Win_Vantor->font());
  VexaList01->setFont(font());
  // The main editor's colours and font into the preview.
  if (TVexaEditor* main = MainEditor()) {
    VexaEditor->SetColor(main->Color());
    VexaEditor->SetActiveLineColor(main->ActiveLineColor());
    VexaEditor->SetSelectedColors(main->SelectedBackground(), main->SelectedForeground());
    VexaEditor->setFont(main->font());
  }
  // The attributes.
  if (VMTHighlighter) {
    for (int i = 0; i < PreviewHighlighter->GetAttribCount(); ++i) {
      PreviewHighlighter->GetAttribute(i)->Foreground = VMTHighlighter->GetAttribute(i)->Foreground;
      PreviewHighlighter->GetAttribute(i)->Style = VMTHighlighter->GetAttribute(i)->Style;
    }
    PreviewHighlighter->AttributesChanged();
  }
  // The first row.
  VexaList01->setCurrentRow(0);
  VexaList01Click();
  // The General page from the program.
  VexaCheckBox001->setChecked(Win_Vantor && !Win_Vantor->VexaFileList->isHidden());
  VexaCheckBox003->setChecked(Options.FilterVMT);
  VexaCheckBox004->setChecked(Options.Icons);
  VexaCheckBox005->setChecked(Options.ZoomPreview);
  VexaCheckBox002->setChecked(Options.Smooth);
  VexaColorBox001->SetBrush(Win_Vantor ? Win_Vantor->Color : clAppWorkSpace);
  // The slider and the buttons.
  SetFrameRateCaret(Options.FrameRate);
  for (SkinImageButton* b : {VexaButton01, VexaButton02, VexaButton03}) VexaButton01MouseUp(b, Qt::LeftButton);
  // The General page, then the association states start unknown.
  if (VexaPC1->currentIndex() != 0) VexaPC1->setCurrentIndex(0);
  else VexaPC1Change();
  VtfAssociationState = -1;
  VmtAssociationState = -1;
  placeEditorPage();
  CentreOnMainWindow(this);
}

void TWin_Configurations::VexaPC1Change() {
  if (VexaPC1->currentWidget() == VexaTab03) {
    VexaButton03->hide();
    try {
      const bool vtf = REG_IsVTFAssociated();
      const bool vmt = REG_IsVMTAssociated();
      VexaCheckBox006->setChecked(vtf);
      VexaCheckBox007->setChecked(vmt);
      VtfAssociationState = vtf ? 1 : 0;
      VmtAssociationState = vmt ? 1 : 0;
    } catch (const std::exception& error) {
      ShowError(QString::fromStdString(error.what()));
    }
  } else {
    VexaButton03->show();
    VexaButton03->paintLook(1);
  }
}

void TWin_Configurations::VexaButton01MouseDown(SkinImageButton* button, Qt::MouseButton mouse) {
  if (mouse != Qt::LeftButton || !button) return;
  paintButton(button, 3);
}

void TWin_Configurations::VexaButton01MouseUp(SkinImageButton* button, Qt::MouseButton mouse) {
  if (mouse != Qt::LeftButton || !button) return;
  paintButton(button, 1);
}

void TWin_Configurations::paintButton(SkinImageButton* button, uint8_t state) {
  static const char* captions[] = {"", "Ok", "Cancel", "Default"};
  const int tag = button->tag() >= 1 && button->tag() <= 3 ? button->tag() : 0;
  SkinButton(*button, clBtnFace, state, font(), QString::fromLatin1(captions[tag]));
  if (!button->hasFocus()) return;
  // The keyboard's button: a dotted frame inside the outline.
  QImage image = button->picture();
  QPainter painter(&image);
  QPen pen(ToQColor(clWindowText));
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  painter.drawRect(3, 3, image.width() - 7, image.height() - 9);
  painter.end();
  button->setPicture(image);
}

bool TWin_Configurations::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<SkinImageButton*>(watched);
  if (button && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) paintButton(button, 1);
  return QDialog::eventFilter(watched, event);
}

void TWin_Configurations::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && held == Qt::NoModifier;
  const bool space = event->key() == Qt::Key_Space && held == Qt::NoModifier;
  // Enter and Space press the focused button; Enter anywhere else means Ok. Esc is Cancel.
  QWidget* focused = focusWidget();
  if (enter || space) {
    if (focused == VexaButton01) return VexaButton01Click();
    if (focused == VexaButton03) return VexaButton03Click();
    if (focused == VexaButton02 || enter) return VexaButton02Click();
  }
  QDialog::keyPressEvent(event);
}

QString AssociationSwitchText(int32_t vtfState, bool vtfTicked, int32_t vmtState, bool vmtTicked) {
  QString text;
  if (vtfState == 0 && vtfTicked) text += QStringLiteral("-regvtf ");
  else if (vtfState == 1 && !vtfTicked) text += QStringLiteral("-unregvtf ");
  if (vmtState == 0 && vmtTicked) text += QStringLiteral("-regvmt");
  else if (vmtState == 1 && !vmtTicked) text += QStringLiteral("-unregvmt");
  return text.trimmed();
}

QString TWin_Configurations::AssociationSwitchText() const {
  return ::AssociationSwitchText(VtfAssociationState, VexaCheckBox006->isChecked(), VmtAssociationState,
                                 VexaCheckBox007->isChecked());
}

void TWin_Configurations::VexaButton02Click() {
  try {
    if (Win_Vantor) {
      // The browser.
      QListWidget* list = Win_Vantor->VexaFileList;
      if (!VexaCheckBox001->isChecked()) Win_Vantor->InterfaceProc(3);
      else if (list->isHidden()) Win_Vantor->InterfaceProc(4);
      const bool changed = VexaCheckBox003->isChecked() != Options.FilterVMT;
      Options.FilterVMT = VexaCheckBox003->isChecked();
      Options.Icons = VexaCheckBox004->isChecked();
      if (changed && !list->isHidden()) {
        Win_Vantor->ZIP_Close();
        Win_Vantor->VV_UpdateFileList();
        if (list->count() > 0) list->setCurrentRow(0);
      }
      list->viewport()->update();
      // The view and the animation.
      Options.ZoomPreview = VexaCheckBox005->isChecked();
      Win_Vantor->SetWindowColor(VexaColorBox001->Brush);
      GL_SetClearColor(VexaColorBox001->Brush);
      Options.Smooth = VexaCheckBox002->isChecked();
      Options.FrameRate = ClampValue(GetFrameRateFromCaret(), 20, 500);
      Win_Vantor->Timer_Frame->setInterval(Options.FrameRate);
      // The editor.
      if (VMTHighlighter) {
        for (int i = 0; i < VMTHighlighter->GetAttribCount(); ++i) {
          VMTHighlighter->GetAttribute(i)->Foreground = PreviewHighlighter->GetAttribute(i)->Foreground;
          VMTHighlighter->GetAttribute(i)->Style = PreviewHighlighter->GetAttribute(i)->Style;
        }
        VMTHighlighter->AttributesChanged();
      }
      if (TVexaEditor* main = MainEditor()) {
        main->SetColor(VexaEditor->Color());
        main->SetSelectedColors(VexaEditor->SelectedBackground(), VexaEditor->SelectedForeground());
        main->SetActiveLineColor(VexaEditor->ActiveLineColor());
        main->setFont(EditorFont(VexaEditor->font().family(), VexaEditor->font().pointSize()));
        if (SynCompletion) SynCompletion->SetFont(main->font());
      }
      SaveEditorSettings();
    }
    // The associations, by a second run of the program.
    const QString switches = AssociationSwitchText();
    if (!switches.isEmpty()) {
      const QStringList args = switches.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (!StartSwitchRun(QCoreApplication::applicationFilePath(), args, QCoreApplication::applicationDirPath()))
        ShowError(QStringLiteral("The program could not be started to change the file associations."));
    }
  } catch (...) {
  }
  accept();
}

void TWin_Configurations::VexaButton01Click() { reject(); }

void TWin_Configurations::VexaButton03Click() {
  QWidget* page = VexaPC1->currentWidget();
  if (page == VexaTab01) {
    for (QCheckBox* box : {VexaCheckBox001, VexaCheckBox003, VexaCheckBox004, VexaCheckBox005}) box->setChecked(true);
    VexaCheckBox002->setChecked(false);
    VexaColorBox001->SetBrush(clAppWorkSpace);
    SetFrameRateCaret(100);
  } else if (page == VexaTab02) {
    for (int i = 0; i < PreviewHighlighter->GetAttribCount(); ++i) {
      PreviewHighlighter->GetAttribute(i)->Foreground = DefaultHighlighter->GetAttribute(i)->Foreground;
      PreviewHighlighter->GetAttribute(i)->Style = DefaultHighlighter->GetAttribute(i)->Style;
    }
    PreviewHighlighter->AttributesChanged();
    VexaEditor->SetColor(clWindow);
    VexaEditor->SetSelectedColors(SkinSelectionColor, SkinSelectionTextColor);
    VexaEditor->SetActiveLineColor(clBtnFace);
    VexaEditor->setFont(EditorFont(QStringLiteral("Consolas"), 9));
    VexaList01Click();
  }
}

int TWin_Configurations::selectedAttribute() const {
  const int row = VexaList01->currentRow();
  return row >= 0 && row < 8 ? kRowAttribute[row] : -1;
}

void TWin_Configurations::setStyleBoxes(bool enabled, uint8_t style) {
  styleBoxesFromCode_ = true;
  VexaCheckBox01->setChecked(style & fsBold);
  VexaCheckBox02->setChecked(style & fsItalic);
  VexaCheckBox03->setChecked(style & fsUnderline);
  for (QCheckBox* box : {VexaCheckBox01, VexaCheckBox02, VexaCheckBox03}) box->setEnabled(enabled);
  styleBoxesFromCode_ = false;
}

void TWin_Configurations::VexaList01Click() {
  // Nothing chosen yet.
  setStyleBoxes(VexaCheckBox01->isEnabled(), 0);
  VexaColorBoxA->hide();
  VexaCaption02->hide();
  VexaColorBox->SetBrush(clWindow);
  const int row = VexaList01->currentRow();
  if (row < 0 || row >= kRows) return;
  // What the row shows.
  const int attribute = selectedAttribute();
  if (row == 8) {
    VexaColorBox->SetBrush(VexaEditor->Color());
  } else if (row == 9) {
    VexaColorBoxA->show();
    VexaCaption02->show();
    VexaColorBox->SetBrush(VexaEditor->SelectedBackground());
    VexaColorBoxA->SetBrush(VexaEditor->SelectedForeground());
  } else if (row == 10) {
    VexaColorBox->SetBrush(VexaEditor->ActiveLineColor());
  } else if (row == 11) {
    // The dialog shows the family the editor really draws with, which for a font that is not
    // installed is a fallback: the stored name stays unless another family is picked.
    const QFont initial(QFontInfo(VexaEditor->font()).family(), VexaEditor->font().pointSize());
    if (const std::optional<QFont> chosen = ChooseFont(initial, this)) {
      const bool sameFamily = chosen->family().compare(initial.family(), Qt::CaseInsensitive) == 0;
      VexaEditor->setFont(EditorFont(sameFamily ? VexaEditor->font().family() : chosen->family(), chosen->pointSize()));
    }
  }
  VexaCaption01->setEnabled(row != 11);
  VexaColorBox->SetPen(row == 11 ? clGrayText : clWindowFrame);
  // The style boxes follow the attribute, when there is one.
  if (attribute >= 0) {
    const TSynHighlighterAttributes* attr = PreviewHighlighter->GetAttribute(attribute);
    setStyleBoxes(true, attr->Style);
    VexaColorBox->SetBrush(attr->Foreground);
  } else {
    setStyleBoxes(false, 0);
  }
}

void TWin_Configurations::VexaCheckBox01MouseUp() {
  const int attribute = selectedAttribute();
  if (attribute < 0) return;
  uint8_t style = 0;
  if (VexaCheckBox01->isChecked()) style |= fsBold;
  if (VexaCheckBox02->isChecked()) style |= fsItalic;
  if (VexaCheckBox03->isChecked()) style |= fsUnderline;
  PreviewHighlighter->GetAttribute(attribute)->Style = style;
  PreviewHighlighter->AttributesChanged();
}

void TWin_Configurations::VexaColorBoxMouseDown() {
  const int row = VexaList01->currentRow();
  if (row < 0 || row > 10) return;
  const std::optional<TColor> chosen = ChooseColor(this);
  if (!chosen) return;
  if (row < 8) {
    PreviewHighlighter->GetAttribute(kRowAttribute[row])->Foreground = *chosen;
    PreviewHighlighter->AttributesChanged();
  } else if (row == 8) {
    VexaEditor->SetColor(*chosen);
  } else if (row == 9) {
    VexaEditor->SetSelectedColors(*chosen, VexaEditor->SelectedForeground());
  } else {
    VexaEditor->SetActiveLineColor(*chosen);
  }
  VexaColorBox->SetBrush(*chosen);
}

void TWin_Configurations::VexaColorBoxAMouseDown() {
  const std::optional<TColor> chosen = ChooseColor(this);
  if (!chosen) return;
  VexaColorBoxA->SetBrush(*chosen);
  VexaEditor->SetSelectedColors(VexaEditor->SelectedBackground(), *chosen);
}

void TWin_Configurations::VexaColorBox001MouseDown() {
  if (const std::optional<TColor> chosen = ChooseColor(this)) VexaColorBox001->SetBrush(*chosen);
}

// ---------------------------------------------------------------- the frame-time slider

void SetFrameRateCaret(int32_t frameRate) {
  if (!Win_Configurations) return;
  int index = 0;
  for (int i = 0; i < 7; ++i)
    if (TWin_Configurations::kFrameRates[i] == frameRate) index = i;
  Win_Configurations->VexaCaret->move(Win_Configurations->VexaCaptions[index]->x(), kCaretTop);
}

int32_t GetFrameRateFromCaret() {
  if (!Win_Configurations) return 100;
  for (int i = 6; i >= 0; --i)
    if (Win_Configurations->VexaCaptions[i]->x() == Win_Configurations->VexaCaret->x())
      return TWin_Configurations::kFrameRates[i];
  return 100;
}

void SnapFrameRateCaret(int32_t x) {
  if (!Win_Configurations) return;
  for (int i = 6; i >= 0; --i) {
    const int left = Win_Configurations->VexaCaptions[i]->x();
    if (left < x) {
      Win_Configurations->VexaCaret->move(left, kCaretTop);
      return;
    }
  }
}

namespace {
int CursorXOnPage() {
  return Win_Configurations ? Win_Configurations->VexaTab01->mapFromGlobal(QCursor::pos()).x() : 0;
}
}  // namespace

void TWin_Configurations::VexaCaretMouseDown(Qt::MouseButton mouse) {
  if (mouse == Qt::LeftButton) VexaCaret->Tag = 1;
}
void TWin_Configurations::VexaCaretMouseMove() {
  if (VexaCaret->Tag == 1) SnapFrameRateCaret(CursorXOnPage());
}
void TWin_Configurations::VexaCaretMouseUp(Qt::MouseButton mouse) {
  if (mouse == Qt::LeftButton) VexaCaret->Tag = 0;
}
void TWin_Configurations::VexaCaption001MouseDown(TVexaLabel* label, Qt::MouseButton mouse) {
  if (mouse != Qt::LeftButton || !label) return;
  SnapFrameRateCaret(label->x() + 1);
  label->Tag = 2;
}
void TWin_Configurations::VexaCaption001MouseMove(TVexaLabel* label) {
  if (label && label->Tag == 2) SnapFrameRateCaret(CursorXOnPage());
}
void TWin_Configurations::VexaCaption001MouseUp(TVexaLabel* label, Qt::MouseButton mouse) {
  if (mouse == Qt::LeftButton && label) label->Tag = 0;
}
