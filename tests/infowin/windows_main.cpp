// The three information windows' tests in one program.
#include <QApplication>

int runAboutTest(int argc, char** argv);
int runPanelTest(int argc, char** argv);
int runPropertiesTest(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failures = 0;
  failures += runAboutTest(argc, argv);
  failures += runPanelTest(argc, argv);
  failures += runPropertiesTest(argc, argv);
  return failures;
}
