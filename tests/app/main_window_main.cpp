// The main window's table tests in one program.
#include <QApplication>

int runConfigTableTest(int argc, char** argv);
int runKeyMapTest(int argc, char** argv);
int runDispatcherTest(int argc, char** argv);
int runMenuStateTest(int argc, char** argv);

int main(int argc, char** argv) {
  // No desktop bus: "Show in folder" takes its fallback here, and nothing reaches a real file
  // manager. The bus itself is tested by show_in_folder_test.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/morvane-test-bus");
  QApplication app(argc, argv);
  int failures = 0;
  failures += runConfigTableTest(argc, argv);
  failures += runKeyMapTest(argc, argv);
  failures += runDispatcherTest(argc, argv);
  failures += runMenuStateTest(argc, argv);
  return failures;
}
