// What the batch windows take from the main window: its font, its file list's row height,
// its place on screen, the message texts, and giving it back its animation and its bound
// texture image when the batch window closes.
#pragma once

#include <QFont>

class QWidget;

QFont Link_MainFont();
int Link_FileListRowHeight();
void Link_CentreOnMainWindow(QWidget* window);
void Link_BatchWindowClosed();

const char* Link_DropFilesHere();
const char* Link_OutputFolderHint();
const char* Link_Scanning();
const char* Link_ButtonBegin();
const char* Link_ButtonAdd();
const char* Link_ButtonRemove();
const char* Link_ButtonClear();
