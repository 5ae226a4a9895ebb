// The structure listing line by line, and the Qt window that shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "components/DispStruText.h"
#include "components/qt/DispStru.h"
#include "tests/components/dbf/DbfTestUtil.h"

using namespace ktr::components;
using namespace ktr::dbftest;

namespace {

TEST(DispStru, Lines) {
    TempDir dir;
    // The header date is stored as year 124, month 3, day 9, which the listing shows as
    // 2024/03/09.
    std::string bytes = TableBytes(0x03, 124, 3, 9, {{"NAME", 'C', 20}, {"PRICE", 'N', 9, 2}}, {});
    // Header bytes 14, 15, 16, 28 and 29 appear in the detail line as TRANS, Encrypted, the first
    // LAN byte in hex, Product, and Driver in decimal, where 0x57 prints as 87.
    bytes[14] = 1;
    bytes[15] = 0;
    bytes[16] = '\xAB';
    bytes[28] = 1;
    bytes[29] = 0x57;
    WriteBytes(dir / "S.DBF", bytes);
    TZuDbf t;
    ASSERT_TRUE(t.UseDbase(dir / "S", "", false));
    // The total of 30 is the field lengths 20 and 9 plus one byte for the deletion mark.
    EXPECT_EQ(StructureLines(t),
              (std::vector<std::string>{
                  "データベース: " + dir / "S.DBF",
                  "レコード数: 0",
                  "最終更新日: 2024/03/09",
                  "No. フィールド名 型  長さ  小数",
                  "  1 NAME         C     20    0",
                  "  2 PRICE        N      9    2",
                  "** 合計 ** 30",
                  "詳細:DBF_ID=03 TRANS=1 Encrypted=0 LAN=AB0000000000000000000000     "
                  "Product=1 Driver=87",
              }));
}

TEST(DispStru, Window) {
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name};
    // QApplication keeps references to argc and argv, so both must outlive it, which is why they
    // are locals of this test.
    QApplication app(argc, argv);
    TDispStruForm form({"one", "two"});
    form.show();
    EXPECT_EQ(form.size(), QSize(440, 360));
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("DBFファイルの構造"));
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(form.Memo1->isReadOnly());
    EXPECT_TRUE(form.Memo1->font().fixedPitch());
    EXPECT_EQ(form.Button1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(form.Button1->size(), QSize(60, 25));
    EXPECT_EQ(form.Panel1->height(), 30);
    // Clicking OK accepts the dialog.
    form.Button1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace
