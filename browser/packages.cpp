// The walk through an open package: open and close, folder listings, reading one item.
#include <QFileInfo>

#include <new>

#include "browser.h"

std::vector<int32_t> PackageReturnRows;

namespace {

constexpr hlUInt kFolderItem = 1, kFileItem = 2;
constexpr hlUInt kReadMode = 1;
constexpr hlInt kErrorText = 1;

void resetRecord() {
  Package.Folder = nullptr;
  Package.Opened = false;
  Package.PackageId = 0;
}

// Why the package library's last call failed.
QString libraryReason() {
  // A null or empty text is replaced by a fixed sentence, so a failure still shows some reason.
  const char* text = HLLibProcs.hlGetString ? HLLibProcs.hlGetString(kErrorText) : nullptr;
  return text && *text ? QString::fromUtf8(text) : QStringLiteral("The package library gives no reason.");
}

void setReason(QString* reason, const QString& text) {
  if (reason) *reason = text;
}

// Needed while Opened is still false: ZIP_ClosePackage would skip the delete and then lose the id
// of the package just created.
void deleteCreated() {
  if (HLLibProcs.hlDeletePackage) HLLibProcs.hlDeletePackage(Package.PackageId);
  resetRecord();
}

// The row of one item of a package folder, or none.
bool itemRow(HLItem* item, int32_t index, bool filterVMT, BrowserRow& row) {
  if (!item) return false;
  const hlUInt type = HLLibProcs.hlItemGetType(item);
  if (type != kFolderItem && type != kFileItem) return false;
  const QString name = ItemName(item);
  QChar kind = QLatin1Char('*');
  if (type == kFileItem) {
    // Taken from the whole name, so that the cut below can't remove the extension and with it the
    // kind.
    const QString ext = LowerExtension(name);
    if (ext == QLatin1String(".vtf"))
      kind = QLatin1Char('>');
    else if (ext == QLatin1String(".vmt") && filterVMT)
      kind = QLatin1Char('<');
    else
      return false;
  }
  // Counted in UTF-16 units: when a pair fills units 255 and 256, the cut leaves its first half at
  // the end, and the name shown shrinks to 254.
  QString shown = name.left(kMaxItemNameLength);
  // Never end the cut inside a pair of surrogates.
  if (shown.size() == kMaxItemNameLength && shown.back().isHighSurrogate()) shown.chop(1);
  row = {kind + shown, index};
  return true;
}

void listItems(HLItem* folder, bool filterVMT, BrowserRows& rows) {
  rows.push_back({QStringLiteral("*.."), -1});
  const hlUInt count = HLLibProcs.hlFolderGetCount(folder);
  // The second bound keeps the index within the signed ItemIndex. Skipped items still use up a
  // number: a.txt and b.vtf give the rows "*.." with -1 and ">b.vtf" with 1.
  for (hlUInt i = 0; i < count && i <= static_cast<hlUInt>(INT32_MAX); ++i) {
    BrowserRow row;
    if (itemRow(HLLibProcs.hlFolderGetItem(folder, i), static_cast<int32_t>(i), filterVMT, row))
      rows.push_back(std::move(row));
  }
}

int32_t rowOfItem(const BrowserRows& rows, int32_t index) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].ItemIndex == index) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

bool ZIP_Open(const QString& fileName, QString* reason) {
  if (!QFileInfo(fileName).isFile()) {
    setReason(reason, QStringLiteral("It is not a file."));
    return false;
  }
  if (Package.Opened) ZIP_ClosePackage();
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Searching the file name alone keeps a dot in a folder name from counting: /a.b/c has no
  // extension and gives 0. The dot itself is passed along with the extension.
  Package.PackageType = dot < 0 ? 0 : PackageTypeFromExt(name.mid(dot).toStdString());
  if (Package.PackageType == 0) {
    setReason(reason, QStringLiteral("Its extension names no package type."));
    return false;
  }
  if (HLLibProcs.hlCreatePackage(Package.PackageType, &Package.PackageId) == 0) {
    setReason(reason, libraryReason());
    return false;
  }
  const QByteArray path = QFile::encodeName(fileName);
  // The open call takes no package id and works on the bound package, so the bind comes first, and
  // a failed bind skips the open.
  if (HLLibProcs.hlBindPackage(Package.PackageId) == 0 || HLLibProcs.hlPackageOpenFile(path.constData(), kReadMode) == 0) {
    // Fetched before the delete, which is another library call and could replace the reason.
    setReason(reason, libraryReason());
    deleteCreated();
    return false;
  }
  Package.Opened = true;
  PackageReturnRows.clear();
  return true;
}

void ZIP_ClosePackage() {
  // The Opened test makes a second call harmless, since the first one deleted the package and
  // reset the record.
  if (Package.Opened && HLLibProcs.hlDeletePackage) HLLibProcs.hlDeletePackage(Package.PackageId);
  resetRecord();
}

bool ZIP_ListFolder(int32_t index, BrowserRows& list, bool filterVMT) {
  if (!Package.Opened) return false;
  try {
    HLItem* root = HLLibProcs.hlPackageGetRoot();
    HLItem* folder = nullptr;
    int32_t returnRow = -1;
    if (index == ZIP_ROOT) {
      folder = root;
    } else if (index == ZIP_PARENT) {
      // The package stays open here; the caller sees the empty list and closes it.
      if (!Package.Folder || Package.Folder == root) {
        list.clear();
        return true;
      }
      folder = HLLibProcs.hlItemGetParent(Package.Folder);
    } else if (index >= 0 && Package.Folder) {
      // Looked up while list still holds the folder being left; further down it is replaced.
      returnRow = rowOfItem(list, index);
      folder = HLLibProcs.hlFolderGetItem(Package.Folder, static_cast<hlUInt>(index));
      // An index that names a file item is refused like a missing one.
      if (folder && HLLibProcs.hlItemGetType(folder) != kFolderItem) folder = nullptr;
    }
    if (!folder) return false;
    BrowserRows rows;
    listItems(folder, filterVMT, rows);
    // Only a complete listing moves the browser.
    Package.Folder = folder;
    list = std::move(rows);
    if (index == ZIP_ROOT) {
      PackageReturnRows.clear();
    } else if (index == ZIP_PARENT) {
      if (!PackageReturnRows.empty()) {
        // Entering through row 3 and then row 5 stores 3, 5; going up twice gives back 5, then 3.
        Package.ReturnIndex = PackageReturnRows.back();
        PackageReturnRows.pop_back();
      }
    } else {
      Package.ReturnIndex = returnRow;
      PackageReturnRows.push_back(returnRow);
    }
    return true;
  } catch (...) {
    return false;
  }
}

uint64_t ZIP_ReadFile(HLItem* item, platform::ByteBuffer& stream, QString* reason) {
  stream.clear();
  if (!item) {
    setReason(reason, QStringLiteral("No such item."));
    return 0;
  }
  const hlUInt size = HLLibProcs.hlFileGetSize(item);
  if (size == 0) {
    setReason(reason, QStringLiteral("The file is empty."));
    return 0;
  }
  try {
    stream.resize(size);
  } catch (const std::bad_alloc&) {
    platform::ByteBuffer().swap(stream);
    setReason(reason, QStringLiteral("Out of memory."));
    return 0;
  }
  HLStream* reader = nullptr;
  if (HLLibProcs.hlFileCreateStream(item, &reader) != 1 || !reader) {
    stream.clear();
    setReason(reason, libraryReason());
    return 0;
  }
  // Stays 0 when the open fails. As size is above 0 here, the read != size tests catch that as
  // well as a short read.
  hlUInt read = 0;
  bool opened = false;
  if (HLLibProcs.hlStreamOpen(reader, kReadMode) == 1) {
    opened = true;
    read = HLLibProcs.hlStreamRead(reader, stream.data(), size);
  }
  // The reason of a failed open or read, before closing can set another.
  if (read != size) setReason(reason, libraryReason());
  if (opened) HLLibProcs.hlStreamClose(reader);
  // Released whether or not the open worked, while the close is for an opened stream.
  HLLibProcs.hlFileReleaseStream(item, reader);
  if (read != size) {
    stream.clear();
    return 0;
  }
  return size;
}
