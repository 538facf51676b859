/*
 * Lays out a control's aligned children by cutting strips off the client rectangle: top children
 * first, then bottom ones, and what is left goes to the client ones. Resize runs this layout
 * before the inherited handling. The flag aligning_ is shared with the destructor, which sets it
 * so that departing children start no layout.
 */
#include <algorithm>
#include <vector>

#include "platform/classlib/WinControl.h"

namespace {

// Aligned children of one kind, in the order of their places along the edge
// they stand on (the order they were placed in among equals).
std::vector<TControl*> Aligned(const std::vector<TControl*>& controls, TAlign align) {
    std::vector<TControl*> chosen;
    for (TControl* control : controls)
        if (control->Align() == align && control->Visible()) chosen.push_back(control);
    if (align == alTop)
        std::stable_sort(chosen.begin(), chosen.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
    // Lowest bottom edge first, because Realign stacks these strips upwards from the bottom.
    if (align == alBottom)
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](TControl* a, TControl* b) { return a->Top() + a->Height() > b->Top() + b->Height(); });
    return chosen;
}

}  // namespace

TRect TWinControl::ClientRect() const { return TRect{0, 0, Width(), Height()}; }

void TWinControl::Realign() {
    // A call made while a layout is running returns at once, leaving the outer pass to finish.
    if (aligning_) return;
    aligning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{aligning_};
    // With a client height of 200, a top child of 30 and a bottom child of 20, rest ends as 30 to
    // 180, so a client child gets height 150.
    TRect rest = ClientRect();
    for (TControl* control : Aligned(controls_, alTop)) {
        control->SetBounds(rest.Left, rest.Top, rest.Right - rest.Left, control->Height());
        rest.Top += control->Height();
    }
    for (TControl* control : Aligned(controls_, alBottom)) {
        rest.Bottom -= control->Height();
        control->SetBounds(rest.Left, rest.Bottom, rest.Right - rest.Left, control->Height());
    }
    for (TControl* control : Aligned(controls_, alClient))
        control->SetBounds(rest.Left, rest.Top, std::max(rest.Right - rest.Left, 0),
                           std::max(rest.Bottom - rest.Top, 0));
}

void TWinControl::Resize() {
    Realign();
    TControl::Resize();
}
