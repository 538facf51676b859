#pragma once

#include "platform/classlib/Component.h"

class TForm;
class TPvPrinter;

// The base of preview factories: a report printer asks one of these to open
// its preview window, so that it never names a window itself. Neither
// operation is abstract; the base opens nothing, so a descendant may give
// only one of them.
class TPvPreviewInterface : public TComponent {
public:
    explicit TPvPreviewInterface(TComponent* AOwner) : TComponent(AOwner) {}

    // Opens a preview window for the printer and returns without waiting
    // for it; the window belongs to whoever the factory gives it to.
    virtual TForm* OpenPreview(TPvPrinter* Printer);
    // Opens a preview window for the printer and returns once it closed.
    virtual TForm* OpenPreviewModal(TPvPrinter* Printer);
};

// A class reference to TPvPreviewInterface or a descendant: its virtual
// constructor, which makes a factory of the class it names. A factory made
// with an owner belongs to the owner, one made without to the caller.
using TPvPreviewInterfaceClass = TPvPreviewInterface* (*)(TComponent* AOwner);

// The class reference of factory class T.
template <class T>
TPvPreviewInterface* CreatePreviewInterface(TComponent* AOwner) {
    return new T(AOwner);
}
