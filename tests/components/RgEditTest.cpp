/*
 * Checks that the Qt TRgEdit is right-aligned as soon as it is built, and stays right-aligned
 * after text is typed into it.
 */
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "components/qt/RgEdit.h"

TEST(RgEdit, RightAlignedFromCreation) {
    int argc = 1;
    char name[] = "components_rg_edit_test";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ktr::components::TRgEdit edit;
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.show();
    QTest::keyClicks(&edit, "123");
    EXPECT_EQ(edit.text(), QString("123"));
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
}
