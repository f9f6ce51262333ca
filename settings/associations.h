// The file associations: makes the program the handler of .vtf and .vmt files, removes that
// again, and tells whether the current user's chosen handler is this program. The entries are
// kept in an association store (platform); the switches of a second run carry them out.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "association_store.h"

// The store the routines without one use: the user's freedesktop entries, unless a test set
// a factory of its own (an empty one restores the default).
using RegistryStoreFactory = std::function<std::unique_ptr<platform::RegistryStore>()>;
void SetRegistryStoreFactory(RegistryStoreFactory factory);
std::unique_ptr<platform::RegistryStore> MakeRegistryStore();

// Register: every step in order; false when one failed (the steps before it stay done).
// exe is the program's full path; error (when given) gets the reason of a failure.
bool REG_RegisterVTF(platform::RegistryStore& store, const QString& exe, QString* error = nullptr);
bool REG_RegisterVMT(platform::RegistryStore& store, const QString& exe, QString* error = nullptr);
// Unregister: the extension's default emptied, the user's choice deleted; errors pass up.
void REG_UnregisterVTF(platform::RegistryStore& store);
void REG_UnregisterVMT(platform::RegistryStore& store);
// The user's choice names the program's identifier (exactly, case counts); errors pass up.
bool REG_IsVTFAssociated(platform::RegistryStore& store);
bool REG_IsVMTAssociated(platform::RegistryStore& store);
// The same on the store of MakeRegistryStore().
bool REG_IsVTFAssociated();
bool REG_IsVMTAssociated();

// The outcome of the switches of one command line.
struct SwitchRun {
  bool matched = false;  // at least one argument was a switch
  bool failed = false;   // a switch's work failed, or the store could not take effect
  QStringList messages;  // what went wrong, one line each
};
// Compares every argument with "-regvtf", "-regvmt", "-unregvtf" and "-unregvmt" (whole and
// with case) and carries out each match in order on the store; then commits the store.
SwitchRun REG_RunSwitches(const QStringList& args, platform::RegistryStore& store, const QString& exe);
// The same on the store of MakeRegistryStore() with the running program's path; messages go
// to stderr. True when at least one argument was a switch.
bool REG_CheckCommandLine(const QStringList& args, bool* failed = nullptr);
