#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QApplication;

// The toolkit side of the application object: the toolkit application (made
// here unless one exists already), its event loop and its message box.
class QtApplication {
public:
    // argc and argv must outlive this object, as the toolkit keeps them.
    // Raises Exception "no display: ..." when the toolkit would find no
    // window system to show its windows on.
    QtApplication(int& argc, char** argv);
    ~QtApplication();

    // Handles the toolkit's events at hand, waiting for one first when asked.
    void ProcessEvents(bool waitForOne);
    // Logical pixels per inch of the primary screen; 96 without a screen.
    int32_t PrimaryScreenPixelsPerInch() const;
    // A modal message box with the program's name, the text and OK.
    void ShowErrorMessage(const std::string& text);

private:
    std::unique_ptr<QApplication> owned_;
};
