/*
 * Checks which way ShowPreview goes: to the printer's PreviewHook, to a factory made from the
 * global PreviewInterfaceClass, or to an exception when it has neither. The factories append what
 * happens to them to one shared list, and the tests compare that list whole, so a missing, extra
 * or misplaced step fails. SetUp empties the list and keeps the global's value, which TearDown
 * puts back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "printing/PvPrntr.h"

namespace {

// What the factories of these tests did, in order.
std::vector<std::string> Log;

class CountingFactory : public TPvPreviewInterface {
public:
    explicit CountingFactory(TComponent* owner) : TPvPreviewInterface(owner) {
        Log.push_back(owner ? "made with owner" : "made");
    }
    ~CountingFactory() override { Log.push_back("released"); }
    TForm* OpenPreview(TPvPrinter* printer) override {
        // The title is read through the pointer passed in, so "opened Sales" in the list also
        // shows which printer the factory was given.
        Log.push_back(printer->DocumentTitle.empty() ? "opened" : "opened " + printer->DocumentTitle);
        return nullptr;
    }
};

class FailingFactory : public CountingFactory {
public:
    using CountingFactory::CountingFactory;
    TForm* OpenPreview(TPvPrinter*) override { throw std::runtime_error("form data broken"); }
};

// Overrides neither operation.
class PlainFactory : public TPvPreviewInterface {
public:
    explicit PlainFactory(TComponent* owner) : TPvPreviewInterface(owner) { Log.push_back("made"); }
    ~PlainFactory() override { Log.push_back("released"); }
};

class PvPrinterPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log.clear();
        saved_ = PreviewInterfaceClass;
    }
    void TearDown() override { PreviewInterfaceClass = saved_; }

    TPvPrinter printer;

private:
    TPvPreviewInterfaceClass saved_ = nullptr;
};

}  // namespace

TEST_F(PvPrinterPreviewTest, FactoryOfTheHeldClassIsMadeWithoutOwnerAskedOnceAndReleased) {
    PreviewInterfaceClass = &CreatePreviewInterface<CountingFactory>;
    printer.DocumentTitle = "Sales";
    printer.ShowPreview();
    EXPECT_EQ(Log, (std::vector<std::string>{"made", "opened Sales", "released"}));
    EXPECT_EQ(printer.RunStatus, StatusIdle);
}

TEST_F(PvPrinterPreviewTest, HookIsCalledOnceWithThePrinterAndNoFactoryIsMade) {
    PreviewInterfaceClass = &CreatePreviewInterface<CountingFactory>;
    std::vector<TObject*> senders;
    printer.PreviewHook = [&](TObject* sender) { senders.push_back(sender); };
    printer.ShowPreview();
    EXPECT_EQ(senders, std::vector<TObject*>{&printer});
    // A factory class is set as well, so the empty list shows that the hook takes precedence over
    // it.
    EXPECT_TRUE(Log.empty());
}

TEST_F(PvPrinterPreviewTest, FactoryOverridingNothingOpensNothingAndIsStillReleased) {
    PreviewInterfaceClass = &CreatePreviewInterface<PlainFactory>;
    printer.ShowPreview();
    EXPECT_EQ(Log, (std::vector<std::string>{"made", "released"}));
    // Made after the list was compared, because its constructor adds another "made".
    PlainFactory plain(nullptr);
    EXPECT_EQ(plain.OpenPreview(&printer), nullptr);
    EXPECT_EQ(plain.OpenPreviewModal(&printer), nullptr);
}

TEST_F(PvPrinterPreviewTest, ErrorOfTheFactoryPassesUnchangedAfterItsRelease) {
    PreviewInterfaceClass = &CreatePreviewInterface<FailingFactory>;
    try {
        printer.ShowPreview();
        FAIL() << "the factory's error was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "form data broken");
    }
    // The override throws before it logs, so no "opened" appears; "released" still follows,
    // because the factory is destroyed although ShowPreview leaves by an exception.
    EXPECT_EQ(Log, (std::vector<std::string>{"made", "released"}));
}

TEST_F(PvPrinterPreviewTest, WithoutAPreviewClassTheCallFailsLoudly) {
    PreviewInterfaceClass = nullptr;
    EXPECT_THROW(printer.ShowPreview(), Exception);
}
