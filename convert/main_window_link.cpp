#include "main_window_link.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

QFont Link_MainFont() { return QApplication::font(); }
int Link_FileListRowHeight() { return QFontMetrics(QApplication::font()).height() + 4; }
void Link_CentreOnMainWindow(QWidget*) {}
void Link_BatchWindowClosed() {}

const char* Link_DropFilesHere() { return "Drop files and folders here..."; }
const char* Link_OutputFolderHint() { return "Output folder..."; }
const char* Link_Scanning() { return "Scanning"; }
const char* Link_ButtonBegin() { return "Begin"; }
const char* Link_ButtonAdd() { return "Add"; }
const char* Link_ButtonRemove() { return "Remove"; }
const char* Link_ButtonClear() { return "Clear"; }
