// The About box's texts and its OK, over a fake view.
#include <gtest/gtest.h>

#include "app/AboutPresenter.h"
#include "app/Boxes.h"

namespace {

using namespace ktr::app;

// Stands in for the view: it keeps the last texts ShowTexts was given and whether CloseBox ran, so
// the test reads what the presenter did.
struct FakeAboutBox final : AboutView {
    AboutTexts shown;
    bool closed = false;
    void ShowTexts(const AboutTexts &texts) override { shown = texts; }
    void CloseBox() override { closed = true; }
};

TEST(AboutPresenter, ShowsTheProgramAndClosesWithOk) {
    FakeAboutBox box;
    AboutPresenter about(box, "1.5.2.0");
    EXPECT_EQ(box.shown.caption, ApplicationTitle());
    EXPECT_EQ(box.shown.version, "KTR_LDR Ver.1.5.2.0");
    EXPECT_EQ(box.shown.copyright, "Copyright (C) 2007-2026 Corvane Inc. All rights reserved.");
    EXPECT_EQ(box.shown.comments, "Firmware update loader for radio scanners.");
    EXPECT_FALSE(box.closed);
    about.OKButtonClick();
    EXPECT_TRUE(box.closed);
}

} // namespace
