// The store of the shell's file associations, addressed as registry keys and string values
// (two roots, backslash-separated key paths, "" for a key's default value). Two backends:
// one in memory for tests, and one that keeps the current user's freedesktop entries: the
// shared-mime-info package, the program's desktop entry, its icons and mimeapps.list.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { ClassesRoot, CurrentUser };

class RegistryError : public std::runtime_error {
 public:
  explicit RegistryError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;
  // Creates the key when missing and sets the value; throws RegistryError when it cannot.
  virtual void writeString(RegistryRoot root, const QString& key, const QString& name, const QString& data) = 0;
  // The value, nothing when the key or the value is missing; throws when the value is no string.
  virtual std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name) = 0;
  // Creates the key when missing.
  virtual void ensureKey(RegistryRoot root, const QString& key) = 0;
  // Deletes the key with everything under it; false when there was none or it could not be deleted.
  virtual bool deleteTree(RegistryRoot root, const QString& key) = 0;
  // Makes the written state take effect (the freedesktop caches); true when nothing is left
  // undone. notes gets a line per tool that is missing or failed.
  virtual bool commit(QStringList* notes = nullptr) {
    (void)notes;
    return true;
  }
};

// A map of keys (matched without regard to case, as the registry does) with faults to inject.
class MemoryRegistryStore final : public RegistryStore {
 public:
  void writeString(RegistryRoot root, const QString& key, const QString& name, const QString& data) override;
  std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name) override;
  void ensureKey(RegistryRoot root, const QString& key) override;
  bool deleteTree(RegistryRoot root, const QString& key) override;

  // Faults: every write and delete under a read-only root fails; a value set as binary
  // fails to read as a string.
  void setReadOnly(RegistryRoot root, bool readOnly);
  void setBinaryValue(RegistryRoot root, const QString& key, const QString& name);

  bool keyExists(RegistryRoot root, const QString& key) const;
  // Every value as "ROOT\key\name=data" lines, sorted; keys without values as "ROOT\key\".
  QStringList dump() const;
  // The log of operations that changed something, in order ("write ...", "delete ...").
  QStringList log;

 private:
  struct Value {
    QString data;
    bool binary = false;
  };
  struct Key {
    QString path;  // as first written
    std::map<QString, std::pair<QString, Value>> values;  // by lower-case name: (name, value)
  };
  using Keys = std::map<QString, Key>;  // by lower-case path
  Keys& keys(RegistryRoot root) { return root == RegistryRoot::ClassesRoot ? classes_ : user_; }
  const Keys& keys(RegistryRoot root) const { return root == RegistryRoot::ClassesRoot ? classes_ : user_; }
  bool readOnly(RegistryRoot root) const { return root == RegistryRoot::ClassesRoot ? classesReadOnly_ : userReadOnly_; }
  Keys classes_, user_;
  bool classesReadOnly_ = false, userReadOnly_ = false;
};

// ---- The freedesktop backend

// One document type the program handles, as the registry knows it and as the desktop does.
struct AssociationType {
  QString extension;  // ".vtf"
  QString progId;     // "Morvane.Vtf"
  QString mimeType;   // "image/x-vtf"
  QString subClassOf;  // "" or "text/plain"
  QString iconName;   // "morvane-vtf"
  int iconIndex;      // the icon number in the registry's icon value
};
const std::vector<AssociationType>& AssociationTypes();
inline constexpr char kDesktopId[] = "morvane.desktop";
inline constexpr char kProgramIconName[] = "morvane";

// The Exec value of a desktop entry that opens one file with the program: the path quoted
// and escaped as the Desktop Entry rules say, then %f. Nothing for a path with a line break.
std::optional<QString> DesktopExecLine(const QString& program);
// A string value of a desktop entry escaped (\s, \n, \t, \r, \\).
QString DesktopStringValue(const QString& text);

// mimeapps.list edited in place: every line we do not change keeps its bytes, whatever their
// encoding (other programs' ids and comments need not be UTF-8), and its own line break.
class MimeAppsList {
 public:
  explicit MimeAppsList(const QByteArray& bytes = {});
  QByteArray bytes() const;
  std::optional<QString> value(const QString& group, const QString& key) const;
  // Replaces the key's value, or adds the key at the end of its group (made when missing).
  void setValue(const QString& group, const QString& key, const QString& value);
  // Removes the key; a group left with nothing but blank lines goes with it.
  void removeKey(const QString& group, const QString& key);
  // Adds `id` to the end of a list value ("a.desktop;b.desktop;"), or takes every occurrence
  // out of it, the other ids kept byte for byte; false when the list was left as it was.
  bool addId(const QString& group, const QString& key, const QString& id);
  bool removeId(const QString& group, const QString& key, const QString& id);
  // The ids of a list value.
  static QStringList ids(const QString& value);

 private:
  int findGroup(const QString& group) const;
  int groupEnd(int header) const;
  int findKey(int header, const QString& key) const;
  void removeEmptyGroup(int header);
  std::vector<QByteArray> lines_;  // without their '\n'; a '\r' before it stays on the line
  bool finalEol_ = true;
};

// Accepts only the keys that register the program's two types (anything else is an error),
// and keeps them as the current user's freedesktop entries under $XDG_DATA_HOME and
// $XDG_CONFIG_HOME (their defaults under $HOME when unset). Every write rewrites the files
// it concerns atomically; commit() runs update-mime-database and update-desktop-database.
// Emptying a type's extension removes everything the type's registration added (glob, type,
// icons, the entry's claim and our id in the user's lists); other lines stay untouched.
class XdgRegistryStore final : public RegistryStore {
 public:
  // Folders given (tests) or empty for the user's own.
  explicit XdgRegistryStore(QString dataHome = {}, QString configHome = {});

  void writeString(RegistryRoot root, const QString& key, const QString& name, const QString& data) override;
  std::optional<QString> readString(RegistryRoot root, const QString& key, const QString& name) override;
  void ensureKey(RegistryRoot root, const QString& key) override;
  bool deleteTree(RegistryRoot root, const QString& key) override;
  bool commit(QStringList* notes = nullptr) override;

  QString mimePackagePath() const;
  QString desktopFilePath() const;
  QString mimeAppsPath() const;
  QString iconPath(const QString& name, int size, bool app) const;

  // The mime package and the desktop entry for the state held (empty when nothing to write).
  QByteArray renderMimePackage() const;
  QByteArray renderDesktopEntry() const;

 private:
  enum class Slot { Extension, ProgId, Icon, Command, OpenWith, UserChoice };
  struct Target {
    const AssociationType* type;
    Slot slot;
  };
  struct TypeState {
    bool globbed = false;     // EXT default names the program identifier
    bool extKey = false;      // EXT default written (maybe empty)
    bool described = false;   // PROGID default written
    QString description;
    bool iconSet = false;
    bool commandSet = false;
    QString program;          // from the command value
  };
  std::optional<Target> classify(RegistryRoot root, const QString& key, const QString& name) const;
  void load();
  void writeFile(const QString& path, const QByteArray& bytes);
  void writeMimePackage();
  void writeDesktopEntry();
  void writeIcons(const AssociationType* type);
  void removeType(const AssociationType* type);
  MimeAppsList readMimeApps(const QString& path) const;
  void writeMimeApps(const MimeAppsList& list);
  std::optional<QString> defaultFor(const QString& mimeType) const;
  TypeState& state(const AssociationType* type) { return states_[type->progId]; }

  QString dataHome_, configHome_;
  QMap<QString, TypeState> states_;
  bool mimeDirty_ = false, desktopDirty_ = false;
};

}  // namespace platform
