#include "app/About.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/Dialogs.h"
#include "app/Pictures.h"
#include "app/Placement.h"
#include "app/WidgetStyle.h"

namespace ktr::app {

QString CopyrightNotice() {
    return QStringLiteral("Copyright (C) 2007-2026 Corvane Inc. All rights reserved.");
}

TAboutBox::TAboutBox(const QString &versionText, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromStdString(ApplicationTitle()));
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
    // The picture is stretched to fill the 65 by 57 box, whatever its own size.
    icon->setScaledContents(true);
    icon->setAccessibleName(QStringLiteral("Program picture"));

    // Reads "KTR_LDR Ver." followed by versionText exactly as given, e.g. "KTR_LDR Ver.1.2" for
    // "1.2".
    Version = new QLabel(QStringLiteral("KTR_LDR Ver.") + versionText, panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setFont(ArialPx(13));
    Version->setGeometry(88, 16, 210, 20);

    auto *label1 = new QLabel(CopyrightNotice(), panel);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    label1->setGeometry(88, 44, 210, 36);

    auto *comments =
        new QLabel(QStringLiteral("Firmware update loader for radio scanners."), panel);
    comments->setObjectName(QStringLiteral("Comments"));
    comments->setWordWrap(true);
    comments->setGeometry(8, 84, 293, 48);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(125, 159, 75, 25);
    // As the default button, Enter presses it.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

} // namespace ktr::app
