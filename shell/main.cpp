// Pagivex: the preview of an empty report, in which the user loads, views,
// prints and saves report files. The program reads no command line,
// environment variable or file of its own.
#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>

#include "platform/classlib/Application.h"
#include "platform/classlib/TerminationSignals.h"
#include "preview/PvStandardPreviewInterface.h"
#include "printing/PvPrntrModule.h"
#include "shell/PvReport1.h"

namespace {

// The program's modules in their start order; they finish in the reverse
// order. The page-printing module's start installs the standard preview
// window's factory; the preview window's module and the report's module
// have no start or finish work of their own.
struct Module {
    void (*Start)();
    void (*Finish)();
};
constexpr Module Modules[] = {
    {[] { StartPvPrntrModule(&CreatePreviewInterface<TPvStandardPreviewInterface>); }, EndPvPrntrModule},
};

void StartModules() {
    for (const Module& module : Modules) module.Start();
}

void FinishModules() {
    for (auto module = std::rbegin(Modules); module != std::rend(Modules); ++module) module->Finish();
}

}  // namespace

int main() {
    // The class library's application object starts first and goes last.
    // Where it cannot start (no display to show the window on) there is no
    // window for a message box: the reason goes where a terminal shows it.
    std::optional<TApplication> application;
    try {
        application.emplace();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pagivex: %s\n", error.what());
        return 1;
    }
    TerminateApplicationOnSignals();
    StartModules();
    int exitCode = 0;
    try {
        Application->Initialize();
        PvReport1 = new TPvReport1(Application);
        // No form window is made, so there is no main form and the loop
        // returns at once; the report's preview keeps the messages flowing.
        Application->Run();
        PvReport1->PreviewAndWait();
    } catch (const std::exception& error) {
        // The program could not start its preview: said where a terminal
        // shows it and in a message box, and the program ends.
        std::fprintf(stderr, "pagivex: %s\n", error.what());
        Application->HandleException(error);
        exitCode = 1;
    }
    // The preview window goes before the report, the last made first.
    Application->DestroyComponents();
    PvReport1 = nullptr;
    FinishModules();
    return exitCode;
}
