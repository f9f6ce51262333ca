// The program's message texts, blanks included, and its three literal captions. The menu-bar
// and toolbar texts act by their first letter, so those letters are part of the contract.
#pragma once

namespace Ka_StringsConst {

inline constexpr char SCannotCreateFile[] = "Cannot create file \"%s\"";
inline constexpr char SCannotOpenFile[] = "Cannot open file \"%s\"";
inline constexpr char SSaveChanges[] = "Save changes to \"%s\"?";
inline constexpr char SCantInitVTFLib[] = "   Can't initialize VTFLib.dll!   ";
inline constexpr char SCantInitHLLib[] = "   Can't initialize HLLib.dll!    ";
inline constexpr char SRenderingContextError[] = "Error creating rendering context!";
inline constexpr char SVMTValidationOK[] = "   VMT validation successful!    ";
inline constexpr char SDropFilesHere[] = "Drop files and folders here...";
inline constexpr char SOutputFolder[] = "Output folder...";
inline constexpr char SFatalError[] = "Fatal error";
inline constexpr char SPropertiesCaption[] = "Properties";
inline constexpr char SScanning[] = "Scanning";
inline constexpr char SConfigurationsCaption[] = "Configurations";
inline constexpr char SControlCaption[] = "Control";
inline constexpr char SMenuFile[] = "File";
inline constexpr char SMenuEdit[] = "Edit";
inline constexpr char SMenuView[] = "View";
inline constexpr char SMenuConfigurations[] = "Configurations";
inline constexpr char SMenuAbout[] = "About";
inline constexpr char SButtonBegin[] = "Begin";
inline constexpr char SButtonAdd[] = "Add";
inline constexpr char SButtonRemove[] = "Remove";
inline constexpr char SButtonClear[] = "Clear";
// Written by the settings file when a key cannot be stored.
inline constexpr char SUnableToWrite[] = "Unable to write to %s";

}  // namespace Ka_StringsConst

inline constexpr char SProgramName[] = "Morvane";
inline constexpr char SMainCaption[] = "Morvane 1.2";
inline constexpr char SCaptionPrefix[] = "Morvane - ";
