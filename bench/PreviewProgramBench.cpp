// The built program as its user meets it, measured from outside on a
// private X display of the benchmark's own (Xvfb with a window manager, as
// the end-to-end tests have):
// - start: from starting the process until its window is mapped and shows
//   its tool bar (target under 300 ms once the system's caches are warm);
// - Page Down: from the key press until the next page's mark is on the
//   screen, read from the screen itself (target under 30 ms for a recorded
//   page);
// - memory: the program's resident size after it has shown every page of a
//   10,000-page file (target under 100 MB, flat in the number of pages seen).
// Without a display or a built program each says why and measures nothing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/ReportPages.h"
#include "platform/backend/QtRuntime.h"
#include "platform/classlib/Metafile.h"
#include "platform/classlib/MetafileCanvas.h"
#include "tests/support/desktop/Deadline.h"
#include "tests/support/desktop/PreviewProgram.h"
#include "tests/support/desktop/TestDisplay.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t LargeFilePages = 10000;
constexpr int32_t PagingFilePages = 64;

// An A4 page at 96 pixels per inch as a report records it: its mark, a
// heading and 24 lines of text with rules, about 20 KB of records.
void RecordPage(TMetafile& page, int number) {
    page.SetWidth(794);
    page.SetHeight(1123);
    TMetafileCanvas canvas(&page, 0);
    PageMark::Draw(canvas, number, [](int tenths) { return static_cast<int>(tenths * 96 / 254); });
    canvas.Font.Height = 24;
    canvas.TextOut(60, 140, "Inventory, page " + std::to_string(number));
    canvas.Font.Height = 13;
    for (int line = 0; line < 24; ++line) {
        int y = 190 + line * 36;
        canvas.TextOut(60, y,
                       "Article " + std::to_string(number * 100 + line) + ", warehouse " +
                           std::to_string(line % 7 + 1) + ", shelf " + std::to_string(line % 13 + 1));
        canvas.TextOut(560, y, std::to_string((number + line) % 997) + " pcs");
        canvas.MoveTo(60, y + 20);
        canvas.LineTo(734, y + 20);
    }
}

// A marked report file in the temporary folder, made once and kept for
// later runs.
std::string MarkedReportFile(int32_t pages) {
    return KeptReportFile(BenchTemporaryFolder().string() + "/pagivex-bench-marked-" + std::to_string(pages) + ".pvx",
                          pages, RecordPage);
}

// The display, the program's folder and the connection the measurements
// share; made on first use.
struct Desk {
    std::string Folder = BenchTemporaryFolder().string() + "/pagivex-bench-desktop-" + std::to_string(::getpid());
    std::unique_ptr<TestDisplay> Display;
    std::unique_ptr<XSession> Session;
    std::string Problem;

    Desk() {
        if (!fs::exists(PreviewProgram::BuiltProgram())) {
            Problem = "the program is not built (" + PreviewProgram::BuiltProgram() + ")";
            return;
        }
        Display = TestDisplay::StartOwn(Folder + "/display");
        if (Display->Name.empty()) {
            Problem = Display->Absence;
            return;
        }
        Session = std::make_unique<XSession>(Display->Name);
    }
    ~Desk() {
        Session.reset();
        Display.reset();
        std::error_code error;
        fs::remove_all(Folder, error);
    }

    // The program without a printer to ask: its start does not wait on a
    // scheduler.
    std::unique_ptr<PreviewProgram> Start(const std::string& name) {
        return std::make_unique<PreviewProgram>(*Session, Folder + "/" + name,
                                                std::map<std::string, std::string>{{"CUPS_SERVER", "127.0.0.1:1"}});
    }
};

Desk& TheDesk() {
    static Desk desk;
    return desk;
}

// Ends the program as its user does and waits for it.
void End(PreviewProgram& program) {
    program.Process().Signal(SIGTERM);
    program.Process().WaitForExit(10s);
}

// A started program with the file loaded and its first page on screen.
std::unique_ptr<PreviewProgram> StartWithFile(const std::string& name, const std::string& file, std::string& problem) {
    std::unique_ptr<PreviewProgram> program = TheDesk().Start(name);
    if (!program->WaitForWindow(30s)) {
        problem = "no window: " + program->LogTail();
        return nullptr;
    }
    if (!WaitFor(10s, [&] { return program->LocateToolBar(); })) {
        problem = "no tool bar: " + program->ToolBarProblem();
        return nullptr;
    }
    if (!program->ChooseFile(Tool::LoadReport, file) || !program->WaitForMark(1, 30s)) {
        problem = "the file did not load";
        return nullptr;
    }
    return program;
}

long long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return -1;
}

// Presses a key through the server's test extension, as a keyboard does.
void PressKey(Display* display, KeySym key) {
    KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// The number of marks on one row of the screen, read from the server.
int MarksOnRow(Display* display, const WindowGeometry& window, const PaperOnScreen& paper) {
    const int y = paper.Top + (PageMark::Top + PageMark::Size / 2) * paper.Width / PageMark::PaperWidth;
    XImage* row = XGetImage(display, DefaultRootWindow(display), window.X + paper.Left, window.Y + y, paper.Width, 1,
                            AllPlanes, ZPixmap);
    if (!row) return -1;
    Image line{paper.Width, 1, std::vector<uint32_t>(paper.Width)};
    for (int x = 0; x < paper.Width; ++x) line.Pixels[x] = static_cast<uint32_t>(XGetPixel(row, x, 0)) & 0xFFFFFF;
    XDestroyImage(row);
    // The row as a paper of the same width whose mark row is row 0.
    PaperOnScreen strip{0, -(PageMark::Top + PageMark::Size / 2) * paper.Width / PageMark::PaperWidth, paper.Width,
                        paper.Height, true};
    return PageMark::Read(line, strip);
}

void BM_StartToWindowPainted(benchmark::State& state) {
    Desk& desk = TheDesk();
    if (!desk.Problem.empty()) return state.SkipWithError(desk.Problem.c_str());
    int run = 0;
    for (auto _ : state) {
        auto started = Clock::now();
        std::unique_ptr<PreviewProgram> program = desk.Start("start-" + std::to_string(run++));
        // Mapped with its title, and its tool bar drawn.
        bool shown = WaitFor(
            30s,
            [&] {
                for (XWindowId window : desk.Session->ShownWindows(program->Process().Pid()))
                    if (desk.Session->Title(window) == PreviewProgram::WindowTitle) {
                        Image shot = desk.Session->Capture(window);
                        for (int y = 0; y < shot.Height && y < 40; ++y)
                            for (int x = 1; x < shot.Width; ++x)
                                if (Luma(shot.At(x, y)) < 96) return true;
                    }
                return false;
            },
            1ms);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        state.PauseTiming();
        End(*program);
        if (!shown) {
            state.SkipWithError(("the window did not show: " + program->LogTail()).c_str());
            break;
        }
        state.ResumeTiming();
    }
}

void BM_PageDownToNextPageOnScreen(benchmark::State& state) {
    Desk& desk = TheDesk();
    if (!desk.Problem.empty()) return state.SkipWithError(desk.Problem.c_str());
    std::string problem;
    std::unique_ptr<PreviewProgram> program = StartWithFile("paging", MarkedReportFile(PagingFilePages), problem);
    if (!program) return state.SkipWithError(problem.c_str());
    Display* display = static_cast<Display*>(desk.Session->Handle());
    std::optional<PaperOnScreen> paper = PreviewProgram::FindPaper(program->Shot());
    WindowGeometry window = desk.Session->Geometry(program->Window());
    desk.Session->Activate(program->Window());
    int page = 1;
    for (auto _ : state) {
        if (page == PagingFilePages) {
            state.PauseTiming();
            PressKey(display, XK_Home);
            WaitFor(
                10s, [&] { return MarksOnRow(display, window, *paper) == PageMark::SquaresOf(1); }, 1ms);
            page = 1;
            state.ResumeTiming();
        }
        const int expected = PageMark::SquaresOf(page + 1);
        auto pressed = Clock::now();
        PressKey(display, XK_Next);
        bool shown = WaitFor(
            10s, [&] { return MarksOnRow(display, window, *paper) == expected; }, std::chrono::milliseconds(0));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - pressed).count());
        if (!shown) return state.SkipWithError("the next page did not show");
        ++page;
    }
    End(*program);
}

void BM_ResidentMemoryAfterEveryPage(benchmark::State& state) {
    Desk& desk = TheDesk();
    if (!desk.Problem.empty()) return state.SkipWithError(desk.Problem.c_str());
    const std::string file = MarkedReportFile(LargeFilePages);
    for (auto _ : state) {
        std::string problem;
        std::unique_ptr<PreviewProgram> program = StartWithFile("memory", file, problem);
        if (!program) return state.SkipWithError(problem.c_str());
        Display* display = static_cast<Display*>(desk.Session->Handle());
        std::optional<PaperOnScreen> paper = PreviewProgram::FindPaper(program->Shot());
        WindowGeometry window = desk.Session->Geometry(program->Window());
        desk.Session->Activate(program->Window());
        const pid_t pid = program->Process().Pid();
        state.counters["MB_page_1"] = ResidentKilobytes(pid) / 1024.0;
        // Page by page, each one on screen before the next key.
        for (int page = 2; page <= LargeFilePages; ++page) {
            PressKey(display, XK_Next);
            if (!WaitFor(
                    10s, [&] { return MarksOnRow(display, window, *paper) == PageMark::SquaresOf(page); },
                    std::chrono::milliseconds(0)))
                return state.SkipWithError(("page " + std::to_string(page) + " did not show").c_str());
            if (page == 100 || page == 1000 || page == LargeFilePages)
                state.counters["MB_page_" + std::to_string(page)] = ResidentKilobytes(pid) / 1024.0;
        }
        End(*program);
    }
}

}  // namespace

BENCHMARK(BM_StartToWindowPainted)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDownToNextPageOnScreen)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentMemoryAfterEveryPage)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureToolkitApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
