// Keeps the window library non-empty until the main window is written.
