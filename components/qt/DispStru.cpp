/*
 * Qt implementation of the reader's dialogs. ShowStructure builds a TDispStruForm from the listing
 * lines and runs it modally. ShowMessage shows a warning box. The form stacks a read-only,
 * unwrapped monospaced text view above a 30-pixel panel holding a centred OK button.
 */
#include "components/qt/DispStru.h"

#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/dbf/Messages.h"

namespace ktr::components {

TDispStruForm::TDispStruForm(const std::vector<std::string> &lines, QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(dbf::msg::kStruTitle));
    resize(440, 360);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("FixedSys"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // If FixedSys does not resolve to a fixed-pitch font, the system's fixed font is added as a
    // fallback family.
    if (!QFontInfo(font).fixedPitch()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setFamilies({QStringLiteral("FixedSys"), fixed.family()});
    }
    Memo1->setFont(font);
    QStringList text;
    for (const auto &line : lines)
        text << QString::fromUtf8(line.c_str());
    // Lines are joined with "\n" only, so the last line has no trailing break.
    Memo1->setPlainText(text.join(QLatin1Char('\n')));

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(30);
    Button1 = new QPushButton(QStringLiteral("&OK"), Panel1);
    Button1->setFixedSize(60, 25);
    Button1->setDefault(true);
    // The OK button, also the default button, closes the dialog with accept.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 2, 0, 3);
    panelLayout->addStretch();
    panelLayout->addWidget(Button1);
    panelLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1);
    layout->addWidget(Panel1);
}

void TQtDbfDialogs::ShowMessage(const std::string &text) {
    // The box has an empty title, and its parent is whatever widget the dialogs object was built
    // with.
    QMessageBox::warning(parent_, QString(), QString::fromUtf8(text.c_str()));
}

void TQtDbfDialogs::ShowStructure(const std::vector<std::string> &lines) {
    // exec blocks until the form is closed; the form lives on the stack only for that call.
    TDispStruForm form(lines, parent_);
    form.exec();
}

} // namespace ktr::components
