// The material document's shared records. Header only.
#pragma once

#include <QString>

struct TVMTState {
  QString FileName;       // full path; empty while untitled or read out of a package
  QString ItemName;       // the package item a material was read out of; "" otherwise
  bool Modified = false;  // changed by the user since it was loaded, created or saved
};
inline TVMTState VMTState;

// The text of a new material: six lines joined by CR LF, no break after the last.
inline constexpr char NewMaterialTemplate[] =
    "\"LightmappedGeneric\"\r\n"
    "{\r\n"
    "\t\"$basetexture\" \"\"\r\n"
    "\t\"$surfaceprop\" \"concrete\"\r\n"
    "\t\"%keywords\" \"my_textures\"\r\n"
    "}";
static_assert(sizeof(NewMaterialTemplate) - 1 == 102);

// Width of the editor's completion popup, stored in the settings file.
inline int CompletionWidth = 340;
