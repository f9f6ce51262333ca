#!/usr/bin/env bash
# Makes small plausible changes to the main window and the name tables, one at a time, in a
# scratch copy of the tree, and prints for each the test that caught it, or "survived".
# Run by hand, never by CI; it takes about an hour for all of them:
#   bash scripts/mutants.sh              every change
#   bash scripts/mutants.sh 'keys:'      only the changes whose name contains the text
#   MUTANTS_CHECK=1 bash scripts/mutants.sh   only whether every change still fits the code
# The scratch copy is kept in $MUTANTS_DIR (default: a new folder under /tmp) for a next run.
set -euo pipefail
cd "$(dirname "$0")/.."
only=${1:-}
scratch=${MUTANTS_DIR:-$(mktemp -d /tmp/morvane-mutants.XXXXXX)}
tests=(app_main_window_test app_show_in_folder_test app_window_test app_routines_test texlib_test)

check=${MUTANTS_CHECK:-}

echo "scratch copy: $scratch"
# Only files that differ are copied: they become newer than what an earlier run built from them.
git ls-files -co --exclude-standard -z | while IFS= read -r -d '' f; do
  if ! cmp -s "$f" "$scratch/$f"; then
    mkdir -p "$(dirname "$scratch/$f")"
    cp "$f" "$scratch/$f"
  fi
done
if [ -z "$check" ]; then
  cmake -S "$scratch" -B "$scratch/build" -G Ninja -DMORVANE_BENCH=OFF >/dev/null
  cmake --build "$scratch/build" -j 4 --target "${tests[@]}" >/dev/null
fi

total=0 caught=0
problems=()

# Replaces the one occurrence of a text in a file of the scratch copy; fails when the text is
# not there exactly once, so a change that no longer fits the code is reported, not skipped.
replace() {
  python3 - "$1" "$2" "$3" <<'EOF'
import sys
path, old, new = sys.argv[1:]
text = open(path, encoding="utf-8").read()
if text.count(old) != 1:
    sys.exit(1)
open(path, "w", encoding="utf-8").write(text.replace(old, new))
EOF
}

# Names the first failing test and case of a run's log.
first_failure() {
  local name=$1 log=$2 case
  case=$(grep -m1 -oE 'FAIL! +: [^ ]+\([^)]*\)|FAIL! +: [^ ]+|\[  FAILED  \] [A-Za-z0-9_.]+' "$log" | sed -E 's/FAIL! +: //; s/\[  FAILED  \] //')
  echo "$name${case:+: $case}"
}

mutant() {
  local name=$1 file=$2 old=$3 new=$4
  [[ -n "$only" && "$name" != *"$only"* ]] && return 0
  total=$((total + 1))
  cp "$file" "$scratch/$file.orig"
  if ! replace "$scratch/$file" "$old" "$new"; then
    echo "$name: does not apply to $file"
    problems+=("$name (does not apply)")
    return 0
  fi
  local result="survived" log="$scratch/mutant.log" order=("${tests[@]}")
  # The name tables have tests of their own, quicker to run first.
  [[ "$file" == texlib/* ]] && order=(texlib_test "${tests[@]/texlib_test}")
  if [ -n "$check" ]; then
    mv "$scratch/$file.orig" "$scratch/$file"
    caught=$((caught + 1))
    return 0
  fi
  for t in "${order[@]}"; do
    [ -n "$t" ] || continue
    if ! cmake --build "$scratch/build" -j 4 --target "$t" >"$log" 2>&1; then
      result="does not build"
      break
    fi
    if ! (cd "$scratch/build" && xvfb-run -a ctest -R "^$t\$" --output-on-failure --timeout 300 >"$log" 2>&1); then
      result="caught by $(first_failure "$t" "$log")"
      break
    fi
  done
  # Newer than the mutant's objects, or the build would keep them.
  mv "$scratch/$file.orig" "$scratch/$file"
  touch "$scratch/$file"
  echo "$name: $result"
  if [[ "$result" == caught* ]]; then caught=$((caught + 1)); else problems+=("$name ($result)"); fi
}

# ---- the keyboard map
mutant "keys: Ctrl+Up steps back" app/keys.cpp 'if (key == Qt::Key_Up)' 'if (key == Qt::Key_Down)'
mutant "keys: Up zooms out" app/keys.cpp 'VTF_Zoom(key == Qt::Key_Up);' 'VTF_Zoom(key == Qt::Key_Down);'
mutant "keys: Left and Right swapped" app/keys.cpp \
  'key == Qt::Key_Left ? VV_FindPrevVTF() : VV_FindNextVTF()' 'key == Qt::Key_Left ? VV_FindNextVTF() : VV_FindPrevVTF()'
mutant "keys: Space with the display hidden" app/keys.cpp \
  'if (VTFState.FrameCount > 1 && display) PMI_08a->trigger();' 'if (VTFState.FrameCount > 1) PMI_08a->trigger();'
mutant "keys: C copies without Ctrl" app/keys.cpp \
  'if (ctrl && display) VTF_CopyToClipboard();' 'if (display) VTF_CopyToClipboard();'
mutant "keys: Ctrl+L on K" app/keys.cpp 'case Qt::Key_L:' 'case Qt::Key_K:'
mutant "keys: Ctrl+L with the display hidden" app/keys.cpp \
  'if (ctrl && display) View3D.Lighting = !View3D.Lighting;' 'if (ctrl) View3D.Lighting = !View3D.Lighting;'
mutant "keys: R resets without Ctrl" app/keys.cpp 'if (ctrl && display) resetView();' 'if (display) resetView();'
mutant "keys: Ctrl+N opens" app/keys.cpp \
  $'case Qt::Key_N: PMI_001->trigger(); return true;\n      case Qt::Key_O: PMI_002->trigger(); return true;\n      case Qt::Key_S:\n        if (display) {' \
  $'case Qt::Key_N: PMI_002->trigger(); return true;\n      case Qt::Key_O: PMI_002->trigger(); return true;\n      case Qt::Key_S:\n        if (display) {'
mutant "keys: Ctrl+S on the display opens" app/keys.cpp 'VV_ClickEvent(PMI_004);' 'VV_ClickEvent(PMI_002);'
mutant "keys: Ctrl+S in the editor asks for a name" app/keys.cpp \
  'case Qt::Key_S: VMT_Save(); return true;' 'case Qt::Key_S: VMT_SaveAs(); return true;'
mutant "keys: F9 on F8" app/keys.cpp 'if (key == Qt::Key_F9 && !ctrl)' 'if (key == Qt::Key_F8 && !ctrl)'
mutant "keys: Ctrl+Y does not redo" app/keys.cpp 'case Qt::Key_Y: VexaEditor->redo(); return true;' 'case Qt::Key_Y: return true;'
mutant "keys: Ctrl+Shift+Z redoes" app/keys.cpp 'if (shift) return true;' 'if (shift) break;'
mutant "keys: Enter on Tab" app/keys.cpp 'case Qt::Key_Return:' 'case Qt::Key_Tab:'
mutant "keys: Up in the list is eaten" app/keys.cpp \
  'if (VexaFileList->hasFocus()) return false;' 'if (VexaFileList->hasFocus()) return true;'
mutant "keys: F10 opens Edit" app/menubar.cpp \
  $'if (key == Qt::Key_F10 && held == Qt::NoModifier) {\n    MenuBarKeyClick(MIB_File);' \
  $'if (key == Qt::Key_F10 && held == Qt::NoModifier) {\n    MenuBarKeyClick(MIB_Edit);'
mutant "keys: Alt with the letter after the caption's" app/menubar.cpp \
  'text.front().toUpper().unicode() == key' 'text.front().toUpper().unicode() + 1 == key'

# ---- Config.ini
mutant "config: Icons read from FilterVMT" app/options.cpp \
  'ReadBool("FILEBROWSER", "Icons", true)' 'ReadBool("FILEBROWSER", "FilterVMT", true)'
mutant "config: Top read from Left" app/options.cpp 'ReadInteger("FORM", "Top", d.Top)' 'ReadInteger("FORM", "Left", d.Top)'
mutant "config: panel Top read from Left" app/options.cpp \
  'ReadInteger("CONTROL", "Top", -200)' 'ReadInteger("CONTROL", "Left", -200)'
mutant "config: Lighting read from Ground" app/options.cpp \
  'ReadBool("3DVIEW", "Lighting", true)' 'ReadBool("3DVIEW", "Ground", true)'
mutant "config: CubeMap off by default" app/options.cpp 'ReadBool("3DVIEW", "CubeMap", true)' 'ReadBool("3DVIEW", "CubeMap", false)'
mutant "config: Icons written with FilterVMT" app/options.cpp \
  'WriteBool("FILEBROWSER", "Icons", v.Options.Icons)' 'WriteBool("FILEBROWSER", "Icons", v.Options.FilterVMT)'
mutant "config: Height written with Width" app/options.cpp \
  'WriteInteger("FORM", "Height", v.Height)' 'WriteInteger("FORM", "Height", v.Width)'
mutant "config: CubeMap written with Lighting" app/options.cpp \
  'WriteBool("3DVIEW", "CubeMap", v.CubeMap)' 'WriteBool("3DVIEW", "CubeMap", v.Lighting)'
mutant "config: Smooth written with AlphaChannel" app/options.cpp \
  'WriteBool("VIEW", "Smooth", v.Options.Smooth)' 'WriteBool("VIEW", "Smooth", v.Options.AlphaChannel)'
mutant "config: panel Top written with Left" app/options.cpp \
  'WriteInteger("CONTROL", "Top", v.Options.ControlTop)' 'WriteInteger("CONTROL", "Top", v.Options.ControlLeft)'
mutant "config: Ground applied from Lighting" app/vantor.cpp 'View3D.Ground = v.Ground;' 'View3D.Ground = v.Lighting;'
mutant "config: Lighting recorded from Ground" app/vantor.cpp 'v.Lighting = View3D.Lighting;' 'v.Lighting = View3D.Ground;'
mutant "config: browser visibility inverted" app/vantor.cpp \
  'InterfaceProc(v.BrowserVisible ? 4 : 3);' 'InterfaceProc(v.BrowserVisible ? 3 : 4);'
mutant "config: frame time not applied" app/vantor.cpp 'Timer_Frame->setInterval(Options.FrameRate);' ''
mutant "config: clear colour not applied" app/vantor.cpp 'GL_SetClearColor(v.BackgroundColor);' ''
mutant "config: completion width not applied" app/vantor.cpp 'CompletionWidth = v.CompletionWidth;' ''

# ---- start-up steps
mutant "start-up: no alpha blending" app/vantor.cpp 'if (Options.AlphaChannel) GL_EnableAlphaBlend();' ''
mutant "start-up: panel place not recorded" app/vantor.cpp 'Options.ControlLeft = Win_ControlPanel->x();' ''
mutant "start-up: minimised keeps repainting" app/vantor.cpp \
  $'if (isMinimized())\n      AppEventsMinimize();' $'if (isMinimized())\n      {}'
mutant "start-up: inactive keeps repainting" app/vantor.cpp $'else\n      AppEventsMinimize();\n  });' $'else\n      {}\n  });'
mutant "start-up: the repaint flag never set" app/layout.cpp \
  'void TWin_Vantor::AppEventsMinimize() { AppEventsTag = 1; }' 'void TWin_Vantor::AppEventsMinimize() { AppEventsTag = 0; }'
mutant "start-up: package library not initialised" texlib/binding.cpp $'  HLLibProcs.hlInitialize();\n' ''
mutant "start-up: error box without the default caption" app/utils.cpp \
  'caption.isEmpty() ? QString::fromLatin1(SProgramName) : caption' 'caption'

# ---- the dispatcher
mutant "commands: Undo emptied" app/commands.cpp 'case 9: VexaEditor->undo(); break;' 'case 9: break;'
mutant "commands: Redo emptied" app/commands.cpp 'case 10: VexaEditor->redo(); break;' 'case 10: break;'
mutant "commands: Cut emptied" app/commands.cpp 'case 11: VexaEditor->cut(); break;' 'case 11: break;'
mutant "commands: Paste emptied" app/commands.cpp 'case 13: VexaEditor->paste(); break;' 'case 13: break;'
mutant "commands: Delete emptied" app/commands.cpp 'case 14: VexaEditor->textCursor().removeSelectedText(); break;' 'case 14: break;'
mutant "commands: Select All emptied" app/commands.cpp 'case 15: VexaEditor->selectAll(); break;' 'case 15: break;'
mutant "commands: Comment emptied" app/commands.cpp 'case 16: VMT_CommentCode(); break;' 'case 16: break;'
mutant "commands: Insert color emptied" app/commands.cpp 'case 17: VMT_InsertColor(); break;' 'case 17: break;'
mutant "commands: Insert path emptied" app/commands.cpp 'case 18: VMT_InsertPath(); break;' 'case 18: break;'
mutant "commands: Export to HTML emptied" app/commands.cpp 'case 19: VMT_SaveAsHTML(); break;' 'case 19: break;'
mutant "commands: Validate emptied" app/commands.cpp 'case 48: VMT_Validate(); break;' 'case 48: break;'
mutant "commands: Uncomment emptied" app/commands.cpp 'case 49: VMT_UnComment(); break;' 'case 49: break;'
mutant "commands: Zoom In zooms out" app/commands.cpp 'case 24: VTF_Zoom(true); break;' 'case 24: VTF_Zoom(false); break;'
mutant "commands: Next frame steps back" app/commands.cpp 'case 29: VTF_NextFrame(); break;' 'case 29: VTF_PrevFrame(); break;'
mutant "commands: Ground emptied" app/commands.cpp 'case 40: View3D.Ground = !View3D.Ground; break;' 'case 40: break;'
mutant "commands: Show in folder emptied" app/commands.cpp 'case 38: showInFolder(); break;' 'case 38: break;'
mutant "commands: Show in folder after a failed open" app/commands.cpp \
  'if (!VTFState.Loaded || VTFState.FilePath.isEmpty()) return;' 'if (VTFState.FilePath.isEmpty()) return;'
mutant "commands: Save As after a failed open" viewer/vantor_viewer.cpp \
  $'  if (!VTFState.Loaded) return;\n  viewer::SaveAsHooks hooks;' '  viewer::SaveAsHooks hooks;'
mutant "commands: Auto completion emptied" app/commands.cpp \
  'case 50: Options.AutoCompletion = !Options.AutoCompletion; break;' 'case 50: break;'
mutant "commands: CubeMap not toggled" app/commands.cpp 'View3D.CubeMap = !View3D.CubeMap;' ''
mutant "commands: shapes one off" app/commands.cpp 'View3D.Shape = static_cast<uint8_t>(tag - 41);' 'View3D.Shape = static_cast<uint8_t>(tag - 42);'
mutant "commands: Save with the editor hidden" app/commands.cpp 'if (editorShown()) VMT_Save();' 'VMT_Save();'
mutant "commands: Copy always the editor's" app/commands.cpp \
  $'if (editorShown())\n          VexaEditor->copy();' $'if (true)\n          VexaEditor->copy();'
mutant "commands: New keeps the texture" app/commands.cpp \
  $'VTF_Close();\n          VexaEditor->setPlainText' 'VexaEditor->setPlainText'
mutant "commands: Properties without a texture" app/commands.cpp \
  'if (VTFState.Loaded && Win_Properties) Win_Properties->exec();' 'if (Win_Properties) Win_Properties->exec();'
mutant "commands: 2D Mode inverted" app/commands.cpp 'if (View3D.Mode3D) VTF_Switch3D();' 'if (!View3D.Mode3D) VTF_Switch3D();'
mutant "commands: Play/Pause inverted" app/commands.cpp \
  $'if (Timer_Frame->isActive())\n          VTF_StopFrames();' $'if (!Timer_Frame->isActive())\n          VTF_StopFrames();'
mutant "commands: batch window leaves the animation on" app/commands.cpp \
  $'Timer_Frame->stop();\n        if (Win_Converter)' 'if (Win_Converter)'
mutant "commands: Alpha channel never blends" app/commands.cpp \
  $'if (Options.AlphaChannel)\n          GL_EnableAlphaBlend();' $'if (Options.AlphaChannel)\n          {}'
mutant "commands: browser toggle inverted" app/commands.cpp 'InterfaceProc(listShown() ? 3 : 4);' 'InterfaceProc(listShown() ? 4 : 3);'
mutant "commands: Control panel emptied" app/commands.cpp \
  'if (Win_ControlPanel) Win_ControlPanel->setVisible(!Win_ControlPanel->isVisible());' ''
mutant "commands: Close keeps the view" app/commands.cpp $'VTF_Close();\n          InterfaceProc(0);' 'VTF_Close();'
mutant "commands: Exit emptied" app/commands.cpp 'case 8: close(); break;' 'case 8: break;'
mutant "commands: Open emptied" app/commands.cpp 'case 2: openCommand(); break;' 'case 2: break;'
mutant "commands: 3D reset to the wrong distance" app/commands.cpp 'View3D.Distance = -6.0f;' 'View3D.Distance = -5.0f;'
mutant "commands: Show in folder calls another method" app/commands.cpp 'QStringLiteral("ShowItems")' 'QStringLiteral("ShowFolders")'
mutant "commands: Show in folder without its fallback" app/commands.cpp \
  'if (reply.type() != QDBusMessage::ReplyMessage)' 'if (false)'

# ---- menu states
mutant "menus: Paste inverted" app/commands.cpp 'setEnabled(VexaEditor->canPaste())' 'setEnabled(!VexaEditor->canPaste())'
mutant "menus: Redo follows Undo" app/commands.cpp \
  'Item(QStringLiteral("PMI_2"))->setEnabled(VexaEditor->document()->isRedoAvailable());' \
  'Item(QStringLiteral("PMI_2"))->setEnabled(VexaEditor->document()->isUndoAvailable());'
mutant "menus: editing items shown on the editor" app/commands.cpp '->setVisible(EditMenuFromBar);' '->setVisible(!EditMenuFromBar);'
mutant "menus: the bar click does not mark the Edit menu" app/menubar.cpp $'      EditMenuFromBar = true;\n' ''
mutant "menus: View button opens File" app/menubar.cpp "case 'V': popupUnder(button, PM_View); break;" "case 'V': popupUnder(button, PM_File); break;"
mutant "menus: Save enabled for any change" app/commands.cpp \
  'setEnabled(editor && VMTState.Modified);' 'setEnabled(editor || VMTState.Modified);'
mutant "menus: Properties without a texture" app/commands.cpp \
  'Item(QStringLiteral("PMI_007"))->setEnabled(display && VTFState.Loaded);' 'Item(QStringLiteral("PMI_007"))->setEnabled(display);'
mutant "menus: Save As without the display" app/commands.cpp \
  'Item(QStringLiteral("PMI_004"))->setEnabled(editor || (display && VTFState.Loaded));' \
  'Item(QStringLiteral("PMI_004"))->setEnabled(editor);'
mutant "menus: Zoom In at the widest" app/commands.cpp 'VTFState.Zoom < 10000 && display' 'VTFState.Zoom <= 10000 && display'
mutant "menus: Zoom Out at the smallest" app/commands.cpp 'VTFState.Zoom > 10 && display' 'VTFState.Zoom >= 10 && display'
mutant "menus: Animation for one frame" app/commands.cpp \
  'setEnabled(VTFState.FrameCount > 1 && display)' 'setEnabled(VTFState.FrameCount > 0 && display)'
mutant "menus: Next frame on the last" app/commands.cpp \
  '!playing && VTFState.Frame < VTFState.FrameCount - 1' '!playing && VTFState.Frame < VTFState.FrameCount'
mutant "menus: Previous frame on the first" app/commands.cpp '!playing && VTFState.Frame > 0' '!playing && VTFState.Frame >= 0'
mutant "menus: CubeMap needs seven faces" app/commands.cpp 'VTFState.FaceCount >= 6' 'VTFState.FaceCount > 6'
mutant "menus: Show in folder inside packages" app/commands.cpp \
  'setEnabled(!Package.Opened && VTFState.Loaded)' 'setEnabled(Package.Opened && VTFState.Loaded)'
mutant "menus: Show in folder after a failed open" app/commands.cpp \
  'setEnabled(!Package.Opened && VTFState.Loaded)' 'setEnabled(!Package.Opened)'
mutant "menus: Save As after a failed open" app/commands.cpp \
  'setEnabled(editor || (display && VTFState.Loaded))' 'setEnabled(editor || display)'
mutant "menus: Copy without a texture" app/commands.cpp \
  'Item(QStringLiteral("PMI_5"))->setEnabled(VTFState.Loaded);' 'Item(QStringLiteral("PMI_5"))->setEnabled(true);'
mutant "menus: 3D Configurations in 2D" app/commands.cpp \
  'Item(QStringLiteral("PMI_102"))->setEnabled(View3D.Mode3D);' 'Item(QStringLiteral("PMI_102"))->setEnabled(!View3D.Mode3D);'
mutant "menus: Play and Stop swapped" app/commands.cpp 'playing ? "Stop" : "Play"' 'playing ? "Play" : "Stop"'
mutant "menus: browser tick inverted" app/commands.cpp \
  'Item(QStringLiteral("PMI_01"))->setChecked(listShown());' 'Item(QStringLiteral("PMI_01"))->setChecked(!listShown());'
mutant "menus: completion tick inverted" app/commands.cpp \
  'Item(QStringLiteral("PMI_19"))->setChecked(Options.AutoCompletion);' 'Item(QStringLiteral("PMI_19"))->setChecked(!Options.AutoCompletion);'
mutant "menus: Select All on no text" app/commands.cpp \
  'setEnabled(!VexaEditor->document()->isEmpty());' 'setEnabled(VexaEditor->document()->isEmpty());'
mutant "menus: selection items inverted" app/commands.cpp \
  'Item(QString::fromLatin1(name))->setEnabled(selection);' 'Item(QString::fromLatin1(name))->setEnabled(!selection);'

# ---- the name tables
mutant "names: DXT3 and DXT5 swapped" texlib/names.cpp '"DXT3",          "DXT5"' '"DXT5",          "DXT3"'
mutant "names: Clamp S and Clamp T swapped" texlib/names.cpp '"Clamp S", "Clamp T"' '"Clamp T", "Clamp S"'
mutant "names: COUNT left out" texlib/names.cpp 'format > 39' 'format > 38'
mutant "names: NONE left out" texlib/names.cpp 'format < -1' 'format < 0'
mutant "names: No depth buffer one bit off" texlib/names.cpp '"Unused", "No depth buffer", "Unused",' '"No depth buffer", "Unused", "Unused",'
mutant "names: UVLX8888 misspelt" texlib/names.cpp '"UVLX8888"' '"UVXL8888"'
mutant "names: last flag left out" texlib/names.cpp 'bit < kFlagNames.size()' 'bit + 1 < kFlagNames.size()'

echo
if [ -n "$check" ]; then
  echo "$caught of $total changes fit the code."
else
  echo "$caught of $total changes caught."
fi
if [ ${#problems[@]} -gt 0 ]; then
  printf '  not caught: %s\n' "${problems[@]}"
  exit 1
fi
