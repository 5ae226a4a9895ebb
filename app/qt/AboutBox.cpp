#include "app/qt/AboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/Texts.h"
#include "app/qt/Pictures.h"
#include "app/qt/Placement.h"
#include "app/qt/QtText.h"
#include "app/qt/WidgetStyle.h"

namespace ktr::app {

TAboutBox::TAboutBox(const std::string &versionText, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setFont(ArialPx(12));
    CentreOnParentWhenShown(this);
    SetFixedClientSize(this, {325, 191});

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 309, 143);

    auto *icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(8, 8, 65, 57);
    icon->setPixmap(ProgramPicture());
    icon->setScaledContents(true);
    icon->setAccessibleName(FromStd(text::kProgramPicture));

    Version = new QLabel(panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setFont(ArialPx(13));
    Version->setGeometry(88, 16, 210, 20);

    Label1 = new QLabel(panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(88, 44, 210, 36);

    Comments = new QLabel(panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setGeometry(8, 84, 293, 48);

    auto *ok = new QPushButton(FromStd(text::kOk), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(125, 159, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    presenter_ = std::make_unique<AboutPresenter>(static_cast<AboutView &>(*this), versionText);
}

void TAboutBox::ShowTexts(const AboutTexts &texts) {
    setWindowTitle(FromStd(texts.caption));
    Version->setText(FromStd(texts.version));
    Label1->setText(FromStd(texts.copyright));
    Comments->setText(FromStd(texts.comments));
}

} // namespace ktr::app
