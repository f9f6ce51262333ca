// The drive list: "/" and the local disks mounted on this machine.
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <set>

#include "browser.h"

namespace {

// Whole names are looked up in the set; the prefixes catch numbered variants such as cgroup2 and
// nfs4. A type that matches neither counts as a local disk.
bool isPseudoOrNetwork(const QByteArray& type) {
  static const std::set<QByteArray> kLeftOut = {
      "proc",      "sysfs",     "tmpfs",      "devtmpfs",  "devpts",  "overlay",    "squashfs",
      "autofs",    "ramfs",     "mqueue",     "debugfs",   "tracefs", "securityfs", "pstore",
      "bpf",       "configfs",  "fusectl",    "hugetlbfs", "binfmt_misc", "efivarfs", "nsfs",
      "rpc_pipefs", "selinuxfs", "cifs",      "smbfs",     "smb3",    "9p",         "afs",
      "ceph",      "glusterfs", "fuse.sshfs", "fuse.gvfsd-fuse", "fuse.portal"};
  return kLeftOut.count(type) || type.startsWith("cgroup") || type.startsWith("nfs");
}

// The flag file ends in a newline, hence the trim. A file that can't be read counts as "not set",
// which keeps the device in the list.
bool readFlag(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(8).trimmed() == "1";
}

}  // namespace

bool IsRemovableDevice(const QByteArray& device) {
  if (!device.startsWith("/dev/")) return false;
  // Resolves links such as those under /dev/disk to the kernel's device name, which
  // /sys/class/block uses. A device path that doesn't exist gives "" and is reported as not
  // removable.
  const QString canonical = QFileInfo(QFile::decodeName(device)).canonicalFilePath();
  const QString name = canonical.mid(canonical.lastIndexOf(QLatin1Char('/')) + 1);
  if (name.isEmpty() || name.startsWith(QLatin1String("sr"))) return false;
  const QString block = QStringLiteral("/sys/class/block/") + name;
  // A partition has no flag of its own: its disk's is one folder up.
  if (QFileInfo::exists(block + QStringLiteral("/removable"))) return readFlag(block + QStringLiteral("/removable"));
  // The class entry is itself a link into the device tree, so ".." after sda1 leads to the folder
  // of sda, not back to /sys/class/block.
  return readFlag(block + QStringLiteral("/../removable"));
}

BrowserRows DriveRows(const std::vector<MountedVolume>& volumes,
                      const std::function<bool(const QByteArray& device)>& isRemovable) {
  // The set sorts the mount paths and merges a path that is mounted more than once.
  std::set<QString> roots;
  for (const MountedVolume& volume : volumes) {
    // "/" is skipped here because it is the fixed first row below.
    if (!volume.ready || volume.rootPath.isEmpty() || volume.rootPath == QLatin1String("/")) continue;
    if (!volume.rootPath.startsWith(QLatin1Char('/'))) continue;
    if (isPseudoOrNetwork(volume.fileSystemType)) continue;
    if (isRemovable && isRemovable(volume.device)) continue;
    roots.insert(WithTrailingSeparator(volume.rootPath));
  }
  BrowserRows rows{{QStringLiteral("*/"), -1}};
  for (const QString& root : roots) rows.push_back({QLatin1Char('*') + root, -1});
  return rows;
}

std::vector<MountedVolume> MountedVolumes() {
  std::vector<MountedVolume> volumes;
  // Volumes that aren't ready are kept with ready false; DriveRows drops them.
  for (const QStorageInfo& info : QStorageInfo::mountedVolumes())
    volumes.push_back({info.rootPath(), info.fileSystemType(), info.device(), info.isValid() && info.isReady()});
  return volumes;
}

void VV_ListDrives(BrowserRows& rows) { rows = DriveRows(MountedVolumes(), IsRemovableDevice); }
