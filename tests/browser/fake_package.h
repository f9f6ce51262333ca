// An in-process stand-in for the package library: a tree of items built in the test, the
// entry-point table pointed at it, and counts of the calls that matter.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "texlib.h"

struct FakeItem {
  std::optional<std::string> name;  // nullopt: the library gives no name
  hlUInt type = 2;                  // 1 folder, 2 file, anything else
  std::string data;
  hlUInt reportedSize = 0;          // hlFileGetSize; data.size() unless set
  bool failCreate = false, failOpen = false;
  hlUInt shortBy = 0;               // the read gives this many bytes fewer
  bool missing = false;             // hlFolderGetItem gives nil for it
  FakeItem* parent = nullptr;
  std::vector<std::unique_ptr<FakeItem>> children;

  FakeItem& folder(const std::string& n);
  FakeItem& file(const std::string& n, std::string bytes = "data");
  HLItem* handle() { return reinterpret_cast<HLItem*>(this); }
};

struct FakeCalls {
  int creates = 0, binds = 0, opens = 0, reads = 0, streamCreates = 0, streamOpens = 0;
  int streamCloses = 0, streamReleases = 0;
  std::vector<hlUInt> deleted;
  std::string openedFile;
};

struct FakePackageLibrary {
  FakeItem root;
  FakeCalls calls;
  bool failCreate = false, failBind = false, failOpenFile = false;
  bool noRoot = false;  // hlPackageGetRoot gives nil
  std::string lastError;  // the reason hlGetString gives

  FakePackageLibrary();   // points HLLibProcs here and resets Package
  ~FakePackageLibrary();  // empties HLLibProcs again
};
