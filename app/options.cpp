#include "options.h"

#include "ini_file.h"
#include "utils.h"

TConfigValues ReadConfig(const TIniFile& ini, const TConfigValues& d) {
  TConfigValues v = d;
  v.Maximised = ini.ReadInteger("FORM", "State", 0) == 1;
  if (!v.Maximised) {
    v.Width = ini.ReadInteger("FORM", "Width", d.Width);
    v.Height = ini.ReadInteger("FORM", "Height", d.Height);
    v.Top = ini.ReadInteger("FORM", "Top", d.Top);
    v.Left = ini.ReadInteger("FORM", "Left", d.Left);
  }
  v.BrowserVisible = ini.ReadBool("FILEBROWSER", "Visible", true);
  v.BrowserWidth = ini.ReadInteger("FILEBROWSER", "Width", 250);
  v.Options.FilterVMT = ini.ReadBool("FILEBROWSER", "FilterVMT", true);
  v.Options.Icons = ini.ReadBool("FILEBROWSER", "Icons", true);
  v.Options.ZoomPreview = ini.ReadBool("FILEBROWSER", "ZoomPreview", true);
  v.Options.Smooth = ini.ReadBool("VIEW", "Smooth", false);
  v.Options.FrameRate = ClampValue(ini.ReadInteger("VIEW", "FrameRate", 100), 20, 500);
  v.Options.AlphaChannel = ini.ReadBool("VIEW", "AlphaChannel", true);
  const auto colour = TIniFile::ParseInteger(ini.ReadString("FORM", "BackgroundColor", QByteArray()));
  v.BackgroundColor = colour ? *colour : kClAppWorkSpace;
  v.CompletionWidth = ini.ReadInteger("COMPLETION", "Width", 340);
  v.Options.ControlLeft = ini.ReadInteger("CONTROL", "Left", -200);
  v.Options.ControlTop = ini.ReadInteger("CONTROL", "Top", -200);
  v.Options.ControlVisible = ini.ReadBool("CONTROL", "Visible", false);
  v.CurrentPath = ini.ReadString("PATHS", "Current", d.CurrentPath);
  v.Shape = static_cast<uint8_t>(ClampValue(ini.ReadInteger("3DVIEW", "Object", 1), 1, 6));
  v.Ground = ini.ReadBool("3DVIEW", "Ground", true);
  v.Lighting = ini.ReadBool("3DVIEW", "Lighting", true);
  v.CubeMap = ini.ReadBool("3DVIEW", "CubeMap", true);
  v.Options.AutoCompletion = ini.ReadBool("EDITOR", "AutoCompletion", true);
  return v;
}

void WriteConfig(TIniFile& ini, const TConfigValues& v) {
  ini.WriteInteger("FORM", "Width", v.Width);
  ini.WriteInteger("FORM", "Height", v.Height);
  ini.WriteInteger("FORM", "Top", v.Top);
  ini.WriteInteger("FORM", "Left", v.Left);
  ini.WriteInteger("FORM", "State", v.Maximised ? 1 : 0);
  ini.WriteBool("FILEBROWSER", "Visible", v.BrowserVisible);
  ini.WriteInteger("FILEBROWSER", "Width", v.BrowserWidth);
  ini.WriteBool("FILEBROWSER", "FilterVMT", v.Options.FilterVMT);
  ini.WriteBool("FILEBROWSER", "Icons", v.Options.Icons);
  ini.WriteBool("FILEBROWSER", "ZoomPreview", v.Options.ZoomPreview);
  ini.WriteInteger("VIEW", "FrameRate", v.Options.FrameRate);
  ini.WriteBool("VIEW", "Smooth", v.Options.Smooth);
  ini.WriteBool("VIEW", "AlphaChannel", v.Options.AlphaChannel);
  if (v.BackgroundColor == kClAppWorkSpace)
    ini.DeleteKey("FORM", "BackgroundColor");
  else
    ini.WriteInteger("FORM", "BackgroundColor", v.BackgroundColor);
  ini.WriteInteger("COMPLETION", "Width", v.CompletionWidth);
  ini.WriteInteger("CONTROL", "Left", v.Options.ControlLeft);
  ini.WriteInteger("CONTROL", "Top", v.Options.ControlTop);
  ini.WriteBool("CONTROL", "Visible", v.Options.ControlVisible);
  ini.WriteInteger("3DVIEW", "Object", v.Shape);
  ini.WriteBool("3DVIEW", "Ground", v.Ground);
  ini.WriteBool("3DVIEW", "Lighting", v.Lighting);
  ini.WriteBool("3DVIEW", "CubeMap", v.CubeMap);
  ini.WriteBool("EDITOR", "AutoCompletion", v.Options.AutoCompletion);
  ini.WriteString("PATHS", "Current", v.CurrentPath);
}
