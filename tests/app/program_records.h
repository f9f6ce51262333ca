// Puts the program's global records back as a fresh process starts with them, so one window
// test cannot pass on what the one before it left behind.
#pragma once

#include "browser_state.h"
#include "menubar.h"
#include "texlib.h"
#include "vantor.h"
#include "vmt_state.h"

inline void ResetProgramRecords() {
  Options = TOptions{};
  View3D = TView3D{};
  VTFState = TVTFState{};
  VMTState = TVMTState{};
  Package = TPackageState{};
  CurrentPath.clear();
  BusyLoading = false;
  MenuButtonHot = false;
  FrameTimerWasOn = false;
  AppEventsTag = 0;
}
