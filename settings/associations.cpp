#include "associations.h"

#include <QCoreApplication>

#include <cstdio>

using platform::RegistryError;
using platform::RegistryRoot;
using platform::RegistryStore;

namespace {

constexpr char kFileExts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";

struct TypeRow {
  const char* ext;
  const char* progId;
  const char* description;
  int icon;
};
constexpr TypeRow kTexture{".vtf", "Morvane.Vtf", "Valve Texture Format", 1};
constexpr TypeRow kMaterial{".vmt", "Morvane.Vmt", "Valve Material Type", 2};

RegistryStoreFactory& Factory() {
  static RegistryStoreFactory factory;
  return factory;
}

QString fileExtsKey(const TypeRow& row, const char* sub) {
  return QLatin1String(kFileExts) + QLatin1Char('\\') + QLatin1String(row.ext) + QLatin1Char('\\') + QLatin1String(sub);
}

bool registerType(RegistryStore& store, const TypeRow& row, const QString& exe, QString* error) {
  const QString progId = QLatin1String(row.progId);
  const QString quoted = QLatin1Char('"') + exe + QLatin1Char('"');
  // A program the store cannot name is refused before any entry is written.
  if (const std::optional<QString> problem = store.registerProblem(exe)) {
    if (error) *error = *problem;
    return false;
  }
  try {
    store.writeString(RegistryRoot::ClassesRoot, QLatin1String(row.ext), QString(), progId);
    store.writeString(RegistryRoot::ClassesRoot, progId, QString(), QLatin1String(row.description));
    store.writeString(RegistryRoot::ClassesRoot, progId + QStringLiteral("\\DefaultIcon"), QString(),
                      quoted + QLatin1Char(',') + QString::number(row.icon));
    store.writeString(RegistryRoot::ClassesRoot, progId + QStringLiteral("\\Shell\\Open\\Command"), QString(),
                      quoted + QStringLiteral(" \"%1\""));
    store.writeString(RegistryRoot::CurrentUser, fileExtsKey(row, "OpenWithProgids"), progId, QString());
    store.deleteTree(RegistryRoot::CurrentUser, fileExtsKey(row, "UserChoice"));
    store.writeString(RegistryRoot::CurrentUser, fileExtsKey(row, "UserChoice"), QStringLiteral("Progid"), progId);
    return true;
  } catch (const RegistryError& e) {
    if (error) *error = QString::fromStdString(e.what());
    return false;
  }
}

void unregisterType(RegistryStore& store, const TypeRow& row) {
  store.writeString(RegistryRoot::ClassesRoot, QLatin1String(row.ext), QString(), QString());
  store.deleteTree(RegistryRoot::CurrentUser, fileExtsKey(row, "UserChoice"));
}

bool isAssociated(RegistryStore& store, const TypeRow& row) {
  const QString key = fileExtsKey(row, "UserChoice");
  store.ensureKey(RegistryRoot::CurrentUser, key);
  const QString progId = store.readString(RegistryRoot::CurrentUser, key, QStringLiteral("Progid")).value_or(QString());
  return progId == QLatin1String(row.progId);
}

}  // namespace

void SetRegistryStoreFactory(RegistryStoreFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<RegistryStore> MakeRegistryStore() {
  if (Factory()) return Factory()();
  return std::make_unique<platform::XdgRegistryStore>();
}

bool REG_RegisterVTF(RegistryStore& store, const QString& exe, QString* error) {
  return registerType(store, kTexture, exe, error);
}
bool REG_RegisterVMT(RegistryStore& store, const QString& exe, QString* error) {
  return registerType(store, kMaterial, exe, error);
}
void REG_UnregisterVTF(RegistryStore& store) { unregisterType(store, kTexture); }
void REG_UnregisterVMT(RegistryStore& store) { unregisterType(store, kMaterial); }
bool REG_IsVTFAssociated(RegistryStore& store) { return isAssociated(store, kTexture); }
bool REG_IsVMTAssociated(RegistryStore& store) { return isAssociated(store, kMaterial); }
bool REG_IsVTFAssociated() { return REG_IsVTFAssociated(*MakeRegistryStore()); }
bool REG_IsVMTAssociated() { return REG_IsVMTAssociated(*MakeRegistryStore()); }

SwitchRun REG_RunSwitches(const QStringList& args, RegistryStore& store, const QString& exe) {
  SwitchRun run;
  for (const QString& arg : args) {
    try {
      if (arg == QLatin1String("-regvtf")) {
        run.matched = true;
        QString error;
        if (!REG_RegisterVTF(store, exe, &error)) {
          run.failed = true;
          run.messages << QStringLiteral("-regvtf: ") + error;
        }
      } else if (arg == QLatin1String("-regvmt")) {
        run.matched = true;
        QString error;
        if (!REG_RegisterVMT(store, exe, &error)) {
          run.failed = true;
          run.messages << QStringLiteral("-regvmt: ") + error;
        }
      } else if (arg == QLatin1String("-unregvtf")) {
        run.matched = true;
        REG_UnregisterVTF(store);
      } else if (arg == QLatin1String("-unregvmt")) {
        run.matched = true;
        REG_UnregisterVMT(store);
      }
    } catch (const RegistryError& error) {
      // An unregister step failed: the later switches still run.
      run.failed = true;
      run.messages << arg + QStringLiteral(": ") + QString::fromStdString(error.what());
    }
  }
  if (run.matched && !store.commit(&run.messages)) run.failed = true;
  return run;
}

bool REG_CheckCommandLine(const QStringList& args, bool* failed) {
  SwitchRun run;
  try {
    const std::unique_ptr<RegistryStore> store = MakeRegistryStore();
    run = REG_RunSwitches(args, *store, QCoreApplication::applicationFilePath());
  } catch (const std::exception& error) {
    run.matched = true;
    run.failed = true;
    run.messages << QString::fromStdString(error.what());
  }
  for (const QString& line : run.messages) std::fprintf(stderr, "Morvane: %s\n", qPrintable(line));
  if (failed) *failed = run.failed;
  return run.matched;
}
