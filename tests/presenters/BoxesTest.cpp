// The answer a box gives, whichever toolkit shows it: every way of leaving on both kinds of box.
#include <gtest/gtest.h>

#include "app/Boxes.h"

namespace {

using namespace ktr::app;

// An OK-only box answers Ok on Escape but Closed from the close button, while an OK/Cancel box
// takes Escape and the close button alike as Cancel; Unanswered gives Closed on both kinds.
TEST(Boxes, AnswerForEachWayOfLeaving) {
    const struct {
        BoxButtons buttons;
        BoxExit exit;
        BoxAnswer want;
    } cases[] = {
        {BoxButtons::OkCancel, BoxExit::OkButton, BoxAnswer::Ok},
        {BoxButtons::OkCancel, BoxExit::CancelButton, BoxAnswer::Cancel},
        {BoxButtons::OkCancel, BoxExit::Escape, BoxAnswer::Cancel},
        {BoxButtons::OkCancel, BoxExit::CloseButton, BoxAnswer::Cancel},
        {BoxButtons::OkCancel, BoxExit::Unanswered, BoxAnswer::Closed},
        {BoxButtons::Ok, BoxExit::OkButton, BoxAnswer::Ok},
        {BoxButtons::Ok, BoxExit::Escape, BoxAnswer::Ok},
        {BoxButtons::Ok, BoxExit::CloseButton, BoxAnswer::Closed},
        {BoxButtons::Ok, BoxExit::Unanswered, BoxAnswer::Closed},
    };
    // The loop has no SCOPED_TRACE, so the message prints both enums as integers to tell which row
    // of the table failed.
    for (const auto &c : cases)
        EXPECT_EQ(AnswerOf(c.buttons, c.exit), c.want)
            << "buttons " << static_cast<int>(c.buttons) << ", exit " << static_cast<int>(c.exit);
}

} // namespace
