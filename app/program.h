// The program's entry: the association switches, the windows in their order, the message loop.
#pragma once

#include <QStringList>

#include <functional>

// True for "-regvtf", "-regvmt", "-unregvtf" and "-unregvmt", matched exactly.
bool IsAssociationSwitch(const QString& arg);
// The arguments after the program's name, decoded from the raw bytes.
QStringList RawArguments(int argc, char** argv);
// A command-line path made absolute against the current directory at start.
QString AbsoluteArgument(const QString& arg);

// Creates the windows in their order after the main window; destroys them in reverse.
void CreateSideWindows();
void DestroySideWindows();

// Runs the whole program; returns the exit status. `shown` runs once the main window is shown,
// just before the message loop.
int ProgramBlock(int argc, char** argv, const std::function<void()>& shown = {});
