/*
 * Builds the About dialog from fixed geometry taken from the about_layout boxes, then hands itself
 * to an AboutPresenter as that presenter's view. The presenter is made last, after Version, Label1
 * and Comments exist, so any ShowTexts call it makes while it is being built finds the labels in
 * place. A click on OK goes through the public OKButtonClick to the presenter, which closes the
 * box through CloseBox, where accept() ends the modal run.
 */
#include "app/qt/AboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/AboutLayout.h"
#include "app/Texts.h"
#include "app/qt/Pictures.h"
#include "app/qt/Placement.h"
#include "app/qt/QtText.h"
#include "app/qt/WidgetStyle.h"

namespace ktr::app {

using namespace about_layout;

TAboutBox::TAboutBox(const std::string &versionText, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setFont(QFontOf(kFont));
    CentreOnParentWhenShown(this);
    SetFixedClientSize(this, kClientWidth, kClientHeight);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(QRectOf(kPanel1));

    auto *icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(QRectOf(kProgramIcon));
    // The picture is scaled to the icon's box from kProgramIcon rather than shown at its own size.
    icon->setPixmap(ProgramPicture());
    icon->setScaledContents(true);
    icon->setAccessibleName(FromStd(text::kProgramPicture));

    Version = new QLabel(panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setFont(QFontOf(kVersionFont));
    Version->setGeometry(QRectOf(kVersion));

    Label1 = new QLabel(panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(QRectOf(kLabel1));

    Comments = new QLabel(panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setGeometry(QRectOf(kComments));

    auto *ok = new QPushButton(FromStd(text::kOk), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(QRectOf(kOKButton));
    // As the default button, Enter anywhere in the dialog presses OK.
    ok->setDefault(true);
    // A click takes the same path as a direct call to OKButtonClick, so both reach the presenter
    // alike.
    connect(ok, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    // The cast picks the AboutView base. That base is private, so only members of this class can
    // make the conversion.
    presenter_ = std::make_unique<AboutPresenter>(static_cast<AboutView &>(*this), versionText);
}

void TAboutBox::ShowTexts(const AboutTexts &texts) {
    setWindowTitle(FromStd(texts.caption));
    Version->setText(FromStd(texts.version));
    Label1->setText(FromStd(texts.copyright));
    Comments->setText(FromStd(texts.comments));
}

} // namespace ktr::app
