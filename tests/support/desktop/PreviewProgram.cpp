#include "tests/support/desktop/PreviewProgram.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/support/desktop/Deadline.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How far a pixel stands out from a background colour.
int Contrast(uint32_t pixel, uint32_t background) {
    int total = 0;
    for (int shift : {0, 8, 16})
        total += std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((background >> shift) & 0xFF));
    return total;
}

uint32_t CommonestColour(const Image& shot, int y) {
    std::map<uint32_t, int> counts;
    for (int x = 0; x < shot.Width; ++x) ++counts[shot.At(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

struct Run {
    int First;
    int Last;
};

}  // namespace

std::string PreviewProgram::BuiltProgram() { return std::string(PV_BINARY_DIR) + "/shell/pagivex"; }

PreviewProgram::PreviewProgram(XSession& session, const std::string& folder,
                               const std::map<std::string, std::string>& environment)
    : session_(session), temporary_(folder + "/tmp") {
    const std::string home = folder + "/home";
    fs::create_directories(temporary_);
    const std::string runtime = folder + "/runtime";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    std::map<std::string, std::string> settings = {
        {"DISPLAY", session.DisplayName()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"TMPDIR", temporary_},
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_RUNTIME_DIR", runtime},
        // The scheduler's default queue is the printer; a user's choice of
        // another one must not reach the test.
        {"PRINTER", ""},
        {"LPDEST", ""},
        {"SESSION_MANAGER", ""},
    };
    for (const auto& [name, value] : environment) settings[name] = value;
    process_ = std::make_unique<ChildProgram>(ChildOptions{BuiltProgram(), {}, settings, folder + "/program.log"});
}

std::vector<std::string> PreviewProgram::TemporaryFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temporary_, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool PreviewProgram::WaitForWindow(std::chrono::milliseconds limit) {
    window_ = session_.FindWindow(process_->Pid(), std::string("^") + WindowTitle + "$", limit);
    return window_ != 0;
}

bool PreviewProgram::LocateToolBar() {
    tools_.clear();
    // The pointer over a button raises it; keep it over the page area.
    WindowGeometry size = session_.Geometry(window_);
    session_.MovePointer(window_, size.Width / 2, size.Height / 2);
    Image shot = Shot();
    if (shot.Empty()) {
        toolBarProblem_ = "the window shows nothing";
        return false;
    }
    // The tool bar's glyph rows are the top rows where many pixels stand
    // out from the row's own background (a style may shade the bar).
    const int searched = std::min(shot.Height, 80);
    std::vector<uint32_t> background(searched);
    std::vector<int> standing(searched, 0);
    for (int y = 0; y < searched; ++y) {
        background[y] = CommonestColour(shot, y);
        for (int x = 0; x < shot.Width; ++x) standing[y] += Contrast(shot.At(x, y), background[y]) > 60;
    }
    // Frames and dividers stand out in a few rows of their own; the glyphs
    // make the busiest band, whose rows may be a few apart.
    int top = -1, bottom = -1, best = 0;
    for (int y = 0; y < searched; ++y) {
        if (standing[y] < 30) continue;
        int last = y, total = 0;
        for (int next = y; next < searched && next <= last + 3; ++next)
            if (standing[next] >= 30) last = next, total += standing[next];
        if (total > best) best = total, top = y, bottom = last;
        y = last;
    }
    if (top < 0) {
        toolBarProblem_ = "no row of glyphs near the top of the window";
        return false;
    }
    // Columns with ink in those rows, gathered into one run per button: a
    // glyph's own gaps and the letters of a caption are narrower than the
    // space between two buttons.
    std::vector<Run> runs;
    for (int x = 0; x < shot.Width; ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y) ink = Contrast(shot.At(x, y), background[y]) > 60;
        if (!ink) continue;
        if (!runs.empty() && x - runs.back().Last <= 3)
            runs.back().Last = x;
        else
            runs.push_back({x, x});
    }
    // Dividers are thin lines; the bar's edges and a move handle are not
    // among the last twelve.
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& run) { return run.Last - run.First < 3; }),
               runs.end());
    if (runs.size() < static_cast<size_t>(ToolCount)) {
        toolBarProblem_ = "the tool bar shows " + std::to_string(runs.size()) + " buttons, not " +
                          std::to_string(ToolCount) + " (glyph rows " + std::to_string(top) + " to " +
                          std::to_string(bottom) + ")";
        return false;
    }
    const int centreY = (top + bottom) / 2;
    for (size_t i = runs.size() - ToolCount; i < runs.size(); ++i)
        tools_.emplace_back((runs[i].First + runs[i].Last) / 2, centreY);
    toolBarProblem_.clear();
    return true;
}

void PreviewProgram::Press(Tool tool) {
    const auto [x, y] = tools_.at(static_cast<size_t>(tool));
    session_.Click(window_, x, y);
    // Away again, so that no tool-tip or raised button covers the next shot.
    WindowGeometry size = session_.Geometry(window_);
    session_.MovePointer(window_, size.Width / 2, size.Height / 2);
}

void PreviewProgram::Keys(const std::string& keys) {
    // A dialog that has just gone hands the focus back through the window
    // manager; a key sent before it is back would reach no window.
    if (!WaitFor(2s, [&] { return session_.FocusedWindow() == window_; })) session_.Activate(window_);
    session_.Keys(keys);
}

std::optional<PaperOnScreen> PreviewProgram::FindPaper(const Image& shot) {
    if (shot.Empty()) return std::nullopt;
    // The paper is the large white area inside a black frame; it lies
    // under the middle of the page area at every zoom, and its marks and
    // text stay clear of its edges. Seeds on the middle column, so that a
    // white spot of the tool bar is never taken.
    std::vector<bool> seen(shot.Pixels.size(), false);
    const int middle = shot.Width / 2;
    for (int seedY = shot.Height / 4; seedY < shot.Height * 3 / 4; seedY += 8) {
        if (shot.At(middle, seedY) != PixelWhite || seen[static_cast<size_t>(seedY) * shot.Width + middle]) continue;
        int left = middle, right = middle, top = seedY, bottom = seedY;
        size_t count = 0;
        std::vector<std::pair<int, int>> todo{{middle, seedY}};
        seen[static_cast<size_t>(seedY) * shot.Width + middle] = true;
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            ++count;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& [nx, ny] : next) {
                if (!shot.Inside(nx, ny)) continue;
                size_t at = static_cast<size_t>(ny) * shot.Width + nx;
                if (seen[at] || shot.At(nx, ny) != PixelWhite) continue;
                seen[at] = true;
                todo.emplace_back(nx, ny);
            }
        }
        if (count < 2000) continue;
        PaperOnScreen paper{left, top, right - left + 1, bottom - top + 1, false};
        const int cx = (left + right) / 2, cy = (top + bottom) / 2;
        auto black = [&](int x, int y) { return shot.Inside(x, y) && shot.At(x, y) == PixelBlack; };
        paper.Whole = black(left - 1, cy) && black(right + 1, cy) && black(cx, top - 1) && black(cx, bottom + 1);
        return paper;
    }
    return std::nullopt;
}

int PreviewProgram::ShownMark() {
    Image shot = Shot();
    std::optional<PaperOnScreen> paper = FindPaper(shot);
    return paper ? PageMark::Read(shot, *paper) : 0;
}

bool PreviewProgram::WaitForMark(int page, std::chrono::milliseconds limit) {
    return WaitFor(limit, [&] { return ShownMark() == PageMark::SquaresOf(page); });
}

std::optional<PaperOnScreen> PreviewProgram::WaitForPaper(const std::function<bool(const PaperOnScreen&)>& condition,
                                                          std::chrono::milliseconds limit) {
    std::optional<PaperOnScreen> paper;
    WaitFor(limit, [&] {
        paper = FindPaper(Shot());
        return paper && condition(*paper);
    });
    return paper && condition(*paper) ? paper : std::nullopt;
}

XWindowId PreviewProgram::WaitForDialog(std::chrono::milliseconds limit) {
    XWindowId dialog = 0;
    WaitFor(limit, [&] {
        for (XWindowId window : session_.ShownWindows(process_->Pid()))
            if (window != window_) dialog = window;
        return dialog != 0;
    });
    return dialog;
}

bool PreviewProgram::WaitForNoDialog(std::chrono::milliseconds limit) {
    return WaitFor(limit, [&] {
        for (XWindowId window : session_.ShownWindows(process_->Pid()))
            if (window != window_) return false;
        return true;
    });
}

bool PreviewProgram::ChooseFile(Tool opener, const std::string& path) {
    Press(opener);
    XWindowId dialog = WaitForDialog(10s);
    if (!dialog) return false;
    // The dialog takes the focus when it opens; its file name field has it.
    WaitFor(5s, [&] { return session_.ActiveWindow() == dialog; });
    session_.Type(path);
    session_.Keys("Return");
    return WaitFor(10s, [&] {
        for (XWindowId window : session_.ShownWindows(process_->Pid()))
            if (window == dialog) return false;
        return true;
    });
}
